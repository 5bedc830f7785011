// A Score window on a small recording written with the core writers, a
// scripted prompt and a registry of its own.
//
// The recording: one subject, 10-s blocks, EEG and EMG at 64 samples per
// second (16-bit), a temperature channel at 2 per second (float) and the
// "Stim" output at 1 state per second. Sample k of the EEG is a sine of
// 16 samples period, 300 high; the EMG a sine of 8, 100 high; the
// temperature 37 + second / 1000; the output is on (10) in odd minutes.
#pragma once

#include <QMdiArea>
#include <QtTest>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "../core/common/ScriptedPrompt.h"
#include "../core/common/TempDir.h"
#include "recording/FileConfig.h"
#include "recording/RecordingConfig.h"
#include "scoring/ScoreFile.h"
#include "scoring/SessionRegistry.h"
#include "scoring/ScoringUnit.h"
#include "widgets/FileDialog.h"

namespace korvalin::test {

inline std::int16_t EEGSample(std::int64_t k) {
    return static_cast<std::int16_t>(std::lround(300.0 * std::sin(2.0 * M_PI * static_cast<double>(k) / 16.0)));
}
inline std::int16_t EMGSample(std::int64_t k) {
    return static_cast<std::int16_t>(std::lround(100.0 * std::sin(2.0 * M_PI * static_cast<double>(k) / 8.0)));
}

// The blocks of the test recordings.
constexpr std::int32_t kTestBlockSeconds = 10;

// The settings of a one-subject test recording of subject `name` in 10-s
// blocks, started at 06:00 on 15 March 2023, before its channels are set.
inline void StartTestRecording(TRecordingConfig& config, TFileConfig& f, const char* name) {
    config.SubjectCount = 1;
    config.SaveSegSeconds = kTestBlockSeconds;
    f.SetVersion(kCurrentVersion);
    f.Info.FileName = name;
    f.Info.SubjectName = name;
    f.Info.BlockSeconds = kTestBlockSeconds;
    f.Info.StartDate = 45000.0;  // 15 March 2023
    f.Info.StartTime = 0.25;     // 06:00
}

// Writes `seconds` seconds (a multiple of 10) with EEG and EMG at `rate`
// samples per second (the EMG's samples under another channel type when
// `secondType` says so: an activity sensor; the temperature's under
// `thirdType`); returns false on a fault.
inline bool WriteScoreRecording(const std::string& path, std::int64_t seconds, std::int32_t rate = 64,
                                std::int32_t secondType = ctEMG, std::int32_t thirdType = ctTMP) {
    constexpr std::int32_t kBlock = kTestBlockSeconds;
    TRecordingConfig config;
    TFileConfig f;
    StartTestRecording(config, f, "Rat1");
    f.SetADNumber(3);
    SetChannelType(f.ADChannels[0], ctEEG).Rate = rate;
    SetChannelType(f.ADChannels[1], secondType).Rate = rate;
    SetChannelType(f.ADChannels[2], thirdType).Rate = 2;
    f.ADChannels[2].DataType = kDataFloat32;
    f.SetDONumber(1);
    auto& d = f.DOChannels[0];
    d.Name = "Stim";
    d.SetRate(1);
    d.BlockSeconds = kBlock;
    d.SetHistoryLength(60);
    if (!CreateRecordingFile(path, config, f).Ok) return false;
    for (std::int64_t b = 0; b * kBlock < seconds; ++b) {
        for (int c = 0; c < 2; ++c) {
            auto& ch = f.ADChannels[c];
            ch.History16.assign(static_cast<std::size_t>(ch.Rate) * 60, 0);
            const std::int64_t n = static_cast<std::int64_t>(ch.Rate) * kBlock;
            const std::size_t from = ch.History16.size() - static_cast<std::size_t>(n);
            for (std::int64_t i = 0; i < n; ++i)
                ch.History16[from + i] = c == 0 ? EEGSample(b * n + i) : EMGSample(b * n + i);
        }
        auto& t = f.ADChannels[2];
        t.History.assign(static_cast<std::size_t>(t.Rate) * 60, 0.0f);
        const std::size_t from = t.History.size() - static_cast<std::size_t>(t.Rate * kBlock);
        for (std::int64_t i = 0; i < t.Rate * kBlock; ++i)
            t.History[from + i] = 37.0f + static_cast<float>(b * kBlock + i / t.Rate) / 1000.0f;
        // A block takes the output states of the seconds before the newest.
        d.History.assign(60, 0);
        for (std::int64_t i = 0; i < kBlock; ++i)
            d.History[60 - 1 - kBlock + i] = ((b * kBlock + i) / 60) % 2 ? kOutputOn : 0;
        if (!f.WriteBlock()) return false;
    }
    f.CloseFile();
    return true;
}

struct TScoreRig {
    TTempDir Dir;
    TScriptedPrompt Prompt;
    TSessionRegistry Registry;
    QPointer<TScoringForm> Form;
    std::string Recording;

    // A window for a screen `screenWidth` wide, `width` x `height` pixels,
    // shown, with the recording of `seconds` seconds written.
    explicit TScoreRig(std::int64_t seconds = 7200, int screenWidth = 1400, int width = 1400, int height = 900)
        : Recording(Dir.File("Rat1.ODF")) {
        if (!WriteScoreRecording(Recording, seconds)) qFatal("the test recording could not be written");
        Form = NewForm(screenWidth, width, height);
    }
    ~TScoreRig() { delete Form.data(); }

    TScoringForm* NewForm(int screenWidth = 1400, int width = 1400, int height = 900) {
        auto* form = new TScoringForm(nullptr, Prompt, Registry, screenWidth);
        form->resize(width, height);
        form->show();
        if (!QTest::qWaitForWindowExposed(form)) qWarning("the Score window was not exposed");
        return form;
    }

    // Opens the recording through the open dialog (scoring starts over the
    // whole recording).
    bool Open(TScoringForm* form = nullptr) {
        TScoringForm* f = form ? form : Form.data();
        f->OpenDialog().ScriptNextPath(QString::fromStdString(Recording));
        return f->OpenRecordingDialog();
    }

    std::string ScorePath() const { return Dir.File("Rat1.slp"); }

    // Opens a copy of the recording under another name (a recording has one
    // Score window at a time).
    bool OpenCopy(TScoringForm* form) {
        const std::string copy = Dir.File("Copy-" + std::filesystem::path(Recording).filename().string());
        std::error_code ec;
        std::filesystem::copy_file(Recording, copy, std::filesystem::copy_options::skip_existing, ec);
        if (ec) return false;
        form->OpenDialog().ScriptNextPath(QString::fromStdString(copy));
        return form->OpenRecordingDialog();
    }

    // Key clicks on the window: digits, Space, arrows; `pad` for the numeric pad.
    void Key(Qt::Key key, int times = 1, bool pad = false, QWidget* target = nullptr) {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(target ? target : Form.data(), key, pad ? Qt::KeypadModifier : Qt::NoModifier);
    }

    int CountAsked(const std::string& text) const {
        int n = 0;
        for (const auto& q : Prompt.Asked) n += q.Text == text;
        return n;
    }
};

// Whether any pixel of `rect` of the image has `colour`.
inline bool HasColour(const QImage& image, const QRect& rect, const QColor& colour) {
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.pixelColor(x, y).rgb() == colour.rgb()) return true;
    return false;
}

}  // namespace korvalin::test
