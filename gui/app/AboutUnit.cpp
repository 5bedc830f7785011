/*
 * Shows a fixed-size dialog with centred labels for the product, version and contact lines.
 * Version and Line are kept as members so the accessors can read their text. Line stays empty
 * until SetProductTitle fills it. resizeEvent returns the dialog to its designed size after any
 * resize.
 */
#include "app/AboutUnit.h"

#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "common/Version.h"

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent) {
    setObjectName("AboutForm");
    setWindowTitle("Korvalin");
    auto* layout = new QVBoxLayout(this);
    auto* product = new QLabel("<b>Korvalin</b><br>Sleep recording, scoring and deprivation", this);
    product->setAlignment(Qt::AlignCenter);
    Version = new QLabel(QString("Version ") + korvalin::ProgramVersion(), this);
    Version->setObjectName("VersionLabel");
    Version->setAlignment(Qt::AlignCenter);
    auto* contact = new QLabel("Korvalin project<br>Laboratory software for sleep research", this);
    contact->setAlignment(Qt::AlignCenter);
    Line = new QLabel(this);
    Line->setObjectName("TextLine");
    Line->setAlignment(Qt::AlignCenter);
    Line->setWordWrap(true);
    auto* ok = new QPushButton("OK", this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(product);
    layout->addWidget(Version);
    layout->addWidget(contact);
    layout->addStretch();
    layout->addWidget(Line);
    layout->addStretch();
    layout->addWidget(ok, 0, Qt::AlignCenter);
    setFixedSize(kWidth, kHeight);
}

// The title and the statement are joined with no separator because MakerStatement starts with a
// space.
void TAboutForm::SetProductTitle(const QString& title) { Line->setText(title + MakerStatement); }

QString TAboutForm::TextLine() const { return Line->text(); }

QString TAboutForm::VersionText() const { return Version->text(); }

void TAboutForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Resizing to the designed size fires another event, but that one matches, so there is no
    // loop.
    if (event->size() != QSize(kWidth, kHeight)) resize(kWidth, kHeight);
}
