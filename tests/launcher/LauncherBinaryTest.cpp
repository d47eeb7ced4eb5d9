// The launcher program must run before anything is installed: it needs neither the capture library, nor
// the sound libraries, nor any of the analyser's code.
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

QString RunProgram(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromLocal8Bit(process.readAllStandardError()));
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

TEST(LauncherBinary, NeedsNeitherTheCaptureNorTheSoundLibraries)
{
    const QString dynamic = RunProgram(QStringLiteral("readelf"), {QStringLiteral("-d"), QStringLiteral(PACTERRA_SETUP_PROGRAM)});
    ASSERT_TRUE(dynamic.contains(QStringLiteral("(NEEDED)"))) << dynamic.toStdString();
    EXPECT_TRUE(dynamic.contains(QStringLiteral("libQt6Widgets"))) << dynamic.toStdString();
    EXPECT_FALSE(dynamic.contains(QStringLiteral("pcap"), Qt::CaseInsensitive)) << dynamic.toStdString();
    // Qt Multimedia brings the sound server and codec libraries, which the medium does not carry.
    EXPECT_FALSE(dynamic.contains(QStringLiteral("Multimedia"), Qt::CaseInsensitive)) << dynamic.toStdString();
}

TEST(LauncherBinary, HoldsNoAnalyserCode)
{
    const QString symbols = RunProgram(QStringLiteral("nm"), {QStringLiteral("-C"), QStringLiteral(PACTERRA_SETUP_PROGRAM)});
    ASSERT_TRUE(symbols.contains(QStringLiteral("CLauncherDlg::"))) << "no symbols read";
    ASSERT_TRUE(symbols.contains(QStringLiteral("CImageButton::")));
    // Classes and functions of the analyser's libraries: document, records, capture, packet list, decoding,
    // frame and panes.
    static const QRegularExpression analyser(QStringLiteral(
        "\\b(CPacketObj|CPacterraDoc|CCaptureEngine|CAdapterInfo|CAdapterComboBox|CPacketArrival|CCaptureFilter|"
        "CFrameLayout|CFrameReader|CPacketTree|CRowTexts|CMainFrame|CHexCtrl|pcap_\\w+)\\b"));
    const QRegularExpressionMatch match = analyser.match(symbols);
    EXPECT_FALSE(match.hasMatch()) << match.captured(0).toStdString();
}

} // namespace
