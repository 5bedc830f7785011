// Pictures of the "Score Config" window with a recording open and of the
// Score window showing spectra after "Auto FFT", saved only when
// KORVALIN_SHOTS_DIR names a folder.
#include <QPushButton>
#include <QtTest>

#include "ScoreWindowRig.h"
#include "scoring/ScoringConfigUnit.h"

using namespace korvalin;
using namespace korvalin::test;

class ScoreConfigShots : public QObject {
    Q_OBJECT
private slots:
    void Shots() {
        const QString dir = qEnvironmentVariable("KORVALIN_SHOTS_DIR");
        if (dir.isEmpty()) QSKIP("KORVALIN_SHOTS_DIR is not set");
        TScoreRig rig(7200);
        TScoringConfigForm dialog(nullptr, rig.Prompt, rig.Registry);
        dialog.Attach(*rig.Form);
        QVERIFY(rig.Open());
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.grab().save(dir + "/scoreconfig_open.png"));
        QTest::mouseClick(dialog.FFTButton, Qt::LeftButton);
        QVERIFY(dialog.grab().save(dir + "/scoreconfig_after_fft.png"));
        QTest::mouseClick(dialog.ManualScoreButton, Qt::LeftButton);
        rig.Key(Qt::Key_Space, 3);
        QVERIFY(rig.Form->grab().save(dir + "/score_spectra.png"));
    }
};

QTEST_MAIN(ScoreConfigShots)
#include "ScoreConfigShots.moc"
