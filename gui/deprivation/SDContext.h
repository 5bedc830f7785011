// What the protocol window works with; the main window fills it, tests
// inject their own clock, prompt, random source and timer.
#pragma once

class QTimer;
class TFileDialog;

namespace korvalin {
class IClock;
class IPrompt;
class IRandomSource;
}  // namespace korvalin

namespace korvalin::gui {

struct TSDContext {
    IPrompt* Prompt = nullptr;              // none: message boxes owned by the window itself
    IClock* Clock = nullptr;                // required: the Auto Run schedule's date-times
    IRandomSource* Random = nullptr;        // none: the window's own seeded source
    TFileDialog* OpenDialog = nullptr;      // the shell's dialogs (required for Open / Save As)
    TFileDialog* SaveDialog = nullptr;
    QTimer* AutoRunTimer = nullptr;         // none: the relay panel's own 992 ms timer
};

}  // namespace korvalin::gui
