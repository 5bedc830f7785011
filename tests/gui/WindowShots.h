// Screenshots of a window at 1024 x 700 and maximised, saved as
// <name>_1024x700.png and <name>_maximised.png in the folder
// KORVALIN_SHOTS_DIR names (nothing without it). The window is left shown
// at 1024 x 700.
#pragma once

#include <QWidget>
#include <QtTest>

namespace korvalin::test {

inline void Shot(QWidget& w, const QString& name) {
    const QString dir = qEnvironmentVariable("KORVALIN_SHOTS_DIR");
    if (dir.isEmpty()) return;
    w.showNormal();
    w.resize(1024, 700);
    QTest::qWait(50);
    QVERIFY(w.grab().save(dir + "/" + name + "_1024x700.png"));
    w.showMaximized();
    QTest::qWait(80);
    QVERIFY(w.grab().save(dir + "/" + name + "_maximised.png"));
    w.showNormal();
    w.resize(1024, 700);
}

}  // namespace korvalin::test
