// What the "Online Score" tab and its Parameter Monitor use of the protocol
// window they belong to: the protocol settings, the criteria editor, the
// recording's configuration and subjects, the shell's dialogs, the refusal
// message, and the criteria cells the monitor reads and writes. The
// protocol window (TSDForm) implements it.
#pragma once

#include <QString>
#include <string>
#include <vector>

#include "deprivation/CriteriaEditor.h"
#include "deprivation/ProtocolSettings.h"
#include "deprivation/SDContext.h"
#include "recording/FileConfig.h"
#include "recording/RecordingConfig.h"

namespace korvalin::gui {

class ICriteriaHost {
public:
    virtual TProtocolSettings& Protocol() = 0;
    virtual TCriteriaEditor& Editor() = 0;
    virtual TRecordingConfig& Config() = 0;
    virtual std::vector<TFileConfig>& Subjects() = 0;
    virtual const TSDContext& Ctx() const = 0;
    // Shows the reason of a refusal ("Error Message").
    virtual void Refuse(const std::string& text) = 0;
    // The parameter a criteria column scores, as its box shows it (empty
    // while the "Online Score" tab is not built).
    virtual QString ParameterText(int column) const = 0;
    // A threshold the monitor took over, shown in its criteria cell.
    virtual void ShowThreshold(int row, int column, bool high, const QString& text) = 0;

protected:
    ~ICriteriaHost() = default;
};

}  // namespace korvalin::gui
