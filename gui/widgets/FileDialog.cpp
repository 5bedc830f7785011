/*
 * Wraps QFileDialog for filters written as display text and pattern pairs separated by '|'.
 * Execute records the owner, the suggested start, the title and whether overwrites are confirmed.
 * It then takes the next scripted answer if any is queued, or runs a real dialog adopted by the
 * raising window. A save without an extension gets the default one, for scripted answers too.
 * SaveAs chains Execute, the output guard's check and the caller's write, and shows each failure
 * through the prompt.
 */
#include "widgets/FileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

#include "common/Prompt.h"
#include "widgets/DialogOwner.h"

QStringList TFileDialog::NameFilters(const QString& filter) {
    // The even parts are the display texts passed to QFileDialog: "Text (*.txt)|*.txt|All|*" gives
    // "Text (*.txt)" and "All"; an unpaired non-empty last part is kept as well.
    const QStringList parts = filter.split('|');
    QStringList names;
    for (int i = 0; i + 1 < parts.size(); i += 2) names << parts[i];
    if (parts.size() % 2 == 1 && !parts.back().isEmpty()) names << parts.back();
    return names;
}

// "*.csv" and ".csv" both give "csv".
QString TFileDialog::Suffix(const QString& defaultExt) {
    QString s = defaultExt;
    if (s.startsWith("*")) s.remove(0, 1);
    if (s.startsWith(".")) s.remove(0, 1);
    return s;
}

// Keeps the name when it has no extension or one the patterns accept. Otherwise "/data/run.xyz"
// with "CSV|*.csv" gives the folder "/data", and a bare "run.xyz" gives an empty string.
QString TFileDialog::Suggestion(const QString& name, const QString& filter) {
    const QFileInfo info(name);
    if (name.isEmpty() || info.suffix().isEmpty()) return name;
    const QStringList parts = filter.split('|');
    for (int i = 1; i < parts.size(); i += 2)
        for (const QString& pattern : parts[i].split(QRegularExpression("[; ]"), Qt::SkipEmptyParts)) {
            const QString p = pattern.trimmed();
            if (p == "*" || p == "*.*") return name;
            if (QDir::match(p, info.fileName())) return name;  // case-insensitive, as the dialog lists
        }
    if (parts.size() < 2) return name;  // no pattern: nothing to go by
    const QString folder = info.path();
    return name.contains('/') || name.contains('\\') ? folder : QString();
}

bool TFileDialog::Execute(QWidget* raiser) {
    // Counts scripted answers too.
    ++Executed;
    QWidget* owner = TDialogOwner::WindowOf(raiser ? raiser : Parent);
    Owner = owner;
    Suggested = Suggestion(FileName, Filter);
    ShownTitle = Title;
    Confirmed = Kind == TKind::Save && ConfirmOverwrite;
    QString chosen;
    // Scripted answers are used in order; an empty one counts as a cancel.
    if (!Scripted.empty()) {
        chosen = Scripted.front();
        Scripted.pop_front();
    } else {
        QFileDialog dialog(owner);
        TDialogOwner::Adopt(dialog, owner);
        dialog.setAcceptMode(Kind == TKind::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        dialog.setFileMode(Kind == TKind::Open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        const QStringList filters = NameFilters(Filter);
        if (!filters.isEmpty()) {
            dialog.setNameFilters(filters);
            // FilterIndex is 1-based, and any value out of range selects the first filter.
            const int index = FilterIndex >= 1 && FilterIndex <= filters.size() ? FilterIndex - 1 : 0;
            dialog.selectNameFilter(filters[index]);
        }
        dialog.setDefaultSuffix(Suffix(DefaultExt));
        if (!Title.isEmpty()) dialog.setWindowTitle(Title);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !Confirmed);
        // Suggested equals FileName only when the name was kept, so the file is preselected;
        // otherwise it is a folder, or empty for no start.
        if (Suggested == FileName && !FileName.isEmpty()) dialog.selectFile(FileName);
        else if (!Suggested.isEmpty()) dialog.setDirectory(Suggested);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
        chosen = dialog.selectedFiles().first();
    }
    if (chosen.isEmpty()) return false;
    const QString suffix = Suffix(DefaultExt);
    if (Kind == TKind::Save && !suffix.isEmpty() && QFileInfo(chosen).suffix().isEmpty()) chosen += "." + suffix;
    FileName = chosen;
    return true;
}

bool TFileDialog::ExecuteToAppend(QWidget* raiser, const QString& title) {
    // Appending to an existing file must not ask about overwriting. The flag is then set back to
    // true and the title cleared, whatever they were before.
    ConfirmOverwrite = false;
    Title = title;
    const bool chosen = Execute(raiser);
    ConfirmOverwrite = true;
    Title.clear();
    return chosen;
}

bool TFileDialog::ChooseFolder(QWidget* raiser, const QString& title, QString& folder) {
    QWidget* owner = TDialogOwner::WindowOf(raiser);
    QFileDialog dialog(owner, title, folder);
    TDialogOwner::Adopt(dialog, owner);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    // folder is changed only when the user accepts.
    folder = dialog.selectedFiles().first();
    return true;
}

bool TFileDialog::SaveAs(QWidget* raiser, const QString& title, const QString& name, const QString& defaultExt,
                         const QString& filter, korvalin::IPrompt& prompt,
                         const std::function<korvalin::TResult(const std::string&)>& write,
                         const korvalin::TOutputGuard& inputs) {
    Title = title;
    FileName = name;
    DefaultExt = defaultExt;
    Filter = filter;
    FilterIndex = 1;
    const bool chosen = Execute(raiser);
    Title.clear();
    if (!chosen) return false;
    // The chosen name is checked before anything is written, and FileName keeps that name even
    // when the check or the write fails.
    if (korvalin::TResult r = inputs.Check(FileName.toStdString()); !r) {
        prompt.Ask(korvalin::kErrorTitleLower, r.Message, korvalin::TPromptButtons::Ok);
        return false;
    }
    if (const korvalin::TResult r = write(FileName.toStdString()); !r) {
        prompt.Ask(korvalin::kErrorTitleLower, r.Message, korvalin::TPromptButtons::Ok);
        return false;
    }
    return true;
}
