// The card layout on a real FAT16 file system: an image made by mkfs.fat, filled with mtools (no
// device, no mount). The proposed size fits with the folder's cluster, the names are 8.3, the
// content reads back as 0xFF, and the file system checks clean.
#include "service/card_layout.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Outcome of one external tool run; the defaults (code -1, empty output) are what Tool returns
// when the tool did not finish within 60 seconds.
struct ToolRun {
    int code = -1;
    QString out;
};

ToolRun Tool(const QString& program, const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Tells mtools to skip its consistency checks of the image, so mcopy and mdir work on the
    // freshly made file system.
    env.insert(QStringLiteral("MTOOLS_SKIP_CHECK"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(60000)) return {};
    // A crash also gives code -1; standard output and error are joined so a failure message can be
    // printed with the result.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError())};
}

QString Find(const char* name) {
    QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    // mkfs.fat and fsck.fat often live in sbin folders that are not on a normal user's PATH, so
    // those folders are searched second.
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(QString::fromLatin1(name),
                                              {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    return path;
}

// Free bytes of the image's file system as mdir reports them ("  12 345 678 bytes free").
std::int64_t FreeBytes(const QString& mdir, const QString& image) {
    const ToolRun r = Tool(mdir, {QStringLiteral("-i"), image, QStringLiteral("::/")});
    // mdir groups the thousands with spaces, so spaces are captured with the digits and then
    // removed: "12 345 678" gives 12345678; no match gives -1.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("([\\d ]+) bytes free")).match(r.out);
    if (!m.hasMatch()) return -1;
    QString digits = m.captured(1);
    digits.remove(QLatin1Char(' '));
    return digits.toLongLong();
}

} // namespace

TEST(CardFatImage, TheProposedLayoutFitsAFat16CardAndChecksClean) {
    const QString mkfs = Find("mkfs.fat"), fsck = Find("fsck.fat"), mcopy = Find("mcopy"), mdir = Find("mdir");
    if (mkfs.isEmpty() || fsck.isEmpty() || mcopy.isEmpty() || mdir.isEmpty())
        GTEST_SKIP() << "dosfstools and mtools are needed (scripts/setup installs them)";
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("card.img"));
    // A 24 MiB card, FAT16 with the controller's label.
    ASSERT_EQ(Tool(mkfs, {QStringLiteral("-C"), QStringLiteral("-F"), QStringLiteral("16"), QStringLiteral("-n"),
                          QStringLiteral("ZLK200"), image, QStringLiteral("24576")})
                  .code,
              0);
    // The empty card's free bytes are its data area, the total that the layout rules take.
    const std::int64_t total = FreeBytes(mdir, image); // the data area of the empty card
    ASSERT_GT(total, 20 * TZlkCardLayout::kMiB);
    const std::int64_t size = TZlkCardLayout::ProposedSizeMiB(total);
    ASSERT_TRUE(TZlkCardLayout::SizeAccepted(TZlkCardLayout::UsableSize(total), size, 1));
    // One MiB more must be refused, so the proposal is the largest size that fits.
    EXPECT_FALSE(TZlkCardLayout::SizeAccepted(TZlkCardLayout::UsableSize(total), size + 1, 1));

    QTemporaryDir staging;
    TZlkCardLayout layout;
    // The files are staged in a local folder under ZLK200; the image path is only the device name
    // that messages show.
    ASSERT_TRUE(layout.Write(staging.path(), image, size, 1)) << layout.Error.toStdString();
    const ToolRun copy =
        Tool(mcopy, {QStringLiteral("-s"), QStringLiteral("-i"), image, staging.filePath("ZLK200"), QStringLiteral("::/")});
    ASSERT_EQ(copy.code, 0) << copy.out.toStdString();

    // -b lists bare paths, one per line; the text after the last '/' is the file name.
    const ToolRun listing = Tool(mdir, {QStringLiteral("-b"), QStringLiteral("-i"), image, QStringLiteral("::/ZLK200")});
    QStringList names;
    for (const QString& line : listing.out.split(u'\n', Qt::SkipEmptyParts)) names << line.section(u'/', -1).trimmed();
    names.sort();
    EXPECT_EQ(names, (QStringList{"APPZK200.BIN", "LOGZK200.CSV"}));

    const QString back = dir.filePath(QStringLiteral("LOGZK200.CSV"));
    ASSERT_EQ(Tool(mcopy, {QStringLiteral("-i"), image, QStringLiteral("::/ZLK200/LOGZK200.CSV"), back}).code, 0);
    QFile f(back);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_EQ(bytes.size(), size * TZlkCardLayout::kMiB);
    // Every byte of the data file must read back as 0xFF.
    EXPECT_EQ(bytes.count(char(0xFF)), bytes.size());

    // -n checks without changing anything; exit code 0 means no errors were found.
    const ToolRun check = Tool(fsck, {QStringLiteral("-n"), image});
    EXPECT_EQ(check.code, 0) << check.out.toStdString();
}
