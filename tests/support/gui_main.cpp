// Entry of the GUI tests: one QApplication on the offscreen platform.
#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                      : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // Sizes and positions the tests expect hold with one known font, not
    // with whatever the machine's desktop would choose (Noto, WenQuanYi...):
    // DejaVu Sans, which scripts/install-deps installs.
    QFont fuente(QStringLiteral("DejaVu Sans"), 9);
    fuente.setStyleHint(QFont::SansSerif);
    QApplication::setFont(fuente);
    if (QFontInfo(QApplication::font()).family() != QStringLiteral("DejaVu Sans")) {
        qWarning("Falta la fuente DejaVu Sans (fonts-dejavu-core): instálala con scripts/install-deps.");
        return 1;
    }
    // Whatever a test opens by default, the user's own settings stay untouched.
    QStandardPaths::setTestModeEnabled(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
