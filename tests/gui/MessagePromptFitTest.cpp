// A question whose text is taller than the screen (the re-recording of 32
// subjects names every file it replaces and moves aside) keeps the box and its
// buttons on the screen: the text scrolls inside the box. A short text is
// shown as it always was.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QtTest>

#include "widgets/MessagePrompt.h"

using korvalin::TPromptAnswer;
using korvalin::TPromptButtons;

namespace {

struct TSeenBox {
    bool Seen = false;
    bool Scrolls = false;
    QRect Frame, OkButton, Area;
};

// Looks at the box once it is shown, then answers Cancel.
void WatchAndCancel(TSeenBox& seen) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, &seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) return;
        seen.Seen = true;
        seen.Scrolls = box->findChild<QScrollArea*>("MessageScroll") != nullptr;
        seen.Frame = box->frameGeometry();
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        seen.OkButton = QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size());
        seen.Area = box->screen()->availableGeometry();
        box->button(QMessageBox::Cancel)->click();
        timer->deleteLater();
    });
    timer->start();
}

}  // namespace

class MessagePromptFitTest : public QObject {
    Q_OBJECT
private slots:
    void ALongQuestionKeepsItsButtonsOnTheScreen_data() {
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("two lines") << 2 << false;
        QTest::newRow("two hundred lines") << 200 << true;
    }
    void ALongQuestionKeepsItsButtonsOnTheScreen() {
        QFETCH(int, lines);
        QFETCH(bool, scrolls);
        QWidget window;
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        std::string text;
        for (int i = 0; i < lines; ++i)
            text += "/tmp/run/Subject" + std::to_string(i + 1) + "-20261213.slp becomes /tmp/run/Subject" +
                    std::to_string(i + 1) + "-20261213.slp.replaced-20261213-111349\n";
        text += "Overwrite?";
        TMessagePrompt prompt(&window);
        TSeenBox seen;
        WatchAndCancel(seen);
        QCOMPARE(prompt.Ask("Message", text, TPromptButtons::OkCancel), TPromptAnswer::Cancel);
        QVERIFY(seen.Seen);
        QCOMPARE(seen.Scrolls, scrolls);
        QVERIFY2(seen.Frame.height() <= seen.Area.height(), "the box is taller than the screen");
        QVERIFY2(seen.Area.contains(seen.OkButton), "OK is off the screen");
    }
};

QTEST_MAIN(MessagePromptFitTest)
#include "MessagePromptFitTest.moc"
