// The main window's shared open and save dialogs. A task window sets the
// file name, default extension, filter and filter index before each use,
// as the core's texts give them ("Config file (*.cfg)|*.cfg"), then calls
// Execute with itself: the dialog is then that window's (modal to it and in
// front of it, stay-on-top windows included). Tests hand the dialog the path
// it returns instead of showing it, and read whose it would have been.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <deque>
#include <functional>
#include <string>

#include "common/OutputGuard.h"
#include "common/Result.h"

namespace korvalin {
class IPrompt;
}

class QWidget;

class TFileDialog {
public:
    enum class TKind { Open, Save };

    TFileDialog(TKind kind, QWidget* parent) : Kind(kind), Parent(parent) {}

    QString FileName;       // suggested before, chosen after Execute
    QString DefaultExt;     // "*.cfg" or "cfg": added to a name without extension
    QString Filter;         // "Text (*.a)|*.a|All (*.*)|*.*"
    int FilterIndex = 1;    // 1-based, as the filter's pairs count
    QString Title;          // the dialog's caption; empty: the platform's own
    // A save dialog asks before it lets the user choose an existing file
    // ("... already exists. Do you want to replace it?"); off where the
    // file is not replaced (appended to), which the caller asks about.
    bool ConfirmOverwrite = true;

    // Shows the dialog as a dialog of `raiser`'s window (of the parent given
    // at construction when nullptr); false when the user cancels.
    bool Execute(QWidget* raiser);
    // Execute for an append to the file chosen: the dialog shows `title` and
    // does not ask to replace an existing file (the caller asks what the
    // append does); the caption is cleared and the question back on afterwards.
    bool ExecuteToAppend(QWidget* raiser, const QString& title);

    // A save in one step for `raiser`'s window: the dialog set to `title`
    // (empty: the platform's own, cleared again afterwards), `name`,
    // `defaultExt` and `filter` with the first filter chosen; a chosen path
    // that is one of `inputs` (the files the window's results were made
    // from) is refused, else handed to `write`; a refusal or a failure is
    // told as "Error message". True when the file was written.
    bool SaveAs(QWidget* raiser, const QString& title, const QString& name, const QString& defaultExt,
                const QString& filter, korvalin::IPrompt& prompt,
                const std::function<korvalin::TResult(const std::string&)>& write,
                const korvalin::TOutputGuard& inputs = {});

    // Tests: the next Execute returns this path (or cancels when empty)
    // without showing anything. Paths scripted one after another answer
    // the following Executes in order.
    void ScriptNextPath(const QString& path) { Scripted.push_back(path); }
    int ExecuteCount() const { return Executed; }
    // The window the last Execute's dialog belonged to (scripted or shown).
    QWidget* LastOwner() const { return Owner.data(); }

    // What the last Execute's dialog offered: the suggested name (or only
    // its folder), and whether choosing an existing file asked to replace it.
    QString LastSuggestion() const { return Suggested; }
    bool LastConfirmedOverwrite() const { return Confirmed; }
    // The caption it was shown with (empty: the platform's own).
    QString LastTitle() const { return ShownTitle; }

    // A folder chosen in a dialog of `raiser`'s window, starting at
    // `folder`; false when the user cancels (`folder` then stays).
    static bool ChooseFolder(QWidget* raiser, const QString& title, QString& folder);

    // The name a dialog with `filter` starts with: `name` itself, or only its
    // folder when its extension is none of the filter's (a name left from
    // another use of the shared dialog: "small.dat" in a ".PDD" dialog).
    static QString Suggestion(const QString& name, const QString& filter);

    // "Text (*.a)|*.a|All (*.*)|*.*" -> {"Text (*.a)", "All (*.*)"}.
    static QStringList NameFilters(const QString& filter);
    // The extension without "*." ("*.cfg" -> "cfg").
    static QString Suffix(const QString& defaultExt);

private:
    TKind Kind;
    QWidget* Parent;
    QPointer<QWidget> Owner;
    std::deque<QString> Scripted;
    int Executed = 0;
    QString Suggested;
    QString ShownTitle;
    bool Confirmed = false;
};
