/*
 * Checks the images the shell hands out. Every main-window action in kActions must get a 24-pixel
 * icon that shows something and differs from every other, and ActionImageNames must report exactly
 * that set of names. An unknown name must yield a null icon. The program icon must render at 16,
 * 32, 48 and 256 pixels and match the icon that TVersionInformation reads from the program's own
 * file. Drawn is the shared measure of whether an image shows something.
 */
#include "platform/program_folder.h"
#include "shell/program_images.h"
#include "shell/version_information.h"

#include <QImage>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Every action of the main window.
const char* const kActions[] = {
    "acProjNew",
    "acProjOpen",
    "acProjSave",
    "acNewPage",
    "acLoadPage",
    "acSavePage",
    "acFileSaveAll",
    "acPrjAddPage",
    "acPrjRemovePage",
    "acProjPreCompile",
    "acProjPreCompilePrj",
    "acProjCompile",
    "acProjCompilePrj",
    "acEditUndo",
    "acEditRedo",
    "acEditDuplicate",
    "acInsTextBox",
    "acInsLabel",
    "acInsMacConIN",
    "acInsMacConOUT",
    "acEditDelete",
    "acSrcCompProps",
    "acSrcProps",
    "acSrcGrid",
    "acSrcClearHighlight",
    "acSrcShowSeal",
    "acViewTroggleCompSrc",
    "acProgOpenFile",
    "acProgCompilar",
    "acProgSendToZLK",
    "acProgCancelSendToZLK",
    "acProgConfigHardw",
    "acZLKChangeZKNetAddr",
    "acZLKSendSenhaProg",
    "acZLKModoNormal",
    "acZLKModoProg",
    "acZLKStart",
    "acZLKStop",
    "acZLKStatus",
    "acZLKSoftReset",
    "acZLKMonitStart",
    "acZLKMonitStop",
    "acCommOpen",
    "acCommClose",
    "acMGrNewWin",
    "acMGrProps",
    "acMGrGo",
    "acMGrRecord",
    "acMGrCursor",
    "acMGrPgUP",
    "acMGrPgDN",
    "acProjSaveAs",
    "acProjClose",
    "acNewMacroSrc",
    "acSavePageAs",
    "acFilePrint",
    "acFileExport",
    "acPrjEditInfo",
    "acMacroProps",
    "acSaveAsMacro",
    "acMacroLoadDMB",
    "acMacroRefreshList",
    "acProgClose",
    "acProgAeeMsgWindow",
    "acProgListVars",
    "acProgLayOutNew",
    "acProgLayOutLoad",
    "acProgLayOutModify",
    "acProgLayOutEmpty",
    "acZLKSetSenhaProg",
    "acZLKHardReset",
    "acZLKSendFirmw",
    "acZLKBuffer232",
    "acZLKLoadRamTable",
    "acZLKIHMCursorVars",
    "acZLKSetClock",
    "acCommConfig",
    "acCommFindZLK",
    "acCommErrorStat",
    "acMMCConsulta",
    "acMMCFormat",
    "acMGrPause",
    "acMGrMoveUp",
    "acMGrMoveDn",
    "acViewPrjSource",
    "acViewComps",
    "acViewCompileMsg",
    "acWinCascade",
    "acWinTileHorizontal",
    "acWinTileVertical",
    "acWinOrganizeIcons",
    "acWindowRebuildDefaultFloats",
    "acCfgLstLibrary",
    "acCfgConfig",
    "acHlpHelp",
    "acHlpAcessorios",
    "acHlpCheckVersion",
    "acQorCalibracao",
};

// True when the image shows something: enough opaque pixels in more than one colour.
bool Drawn(const QImage& image) {
    int opaque = 0;
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Pixels with alpha below 128 count as see-through and add nothing to either tally.
            if (qAlpha(pixel) < 128) continue;
            ++opaque;
            colours.insert(pixel);
        }
    // At 24 by 24 this asks for at least 576 / 16 = 36 opaque pixels, and at 256 by 256 for 4096;
    // three distinct colours rule out a plain one- or two-colour block.
    return opaque >= image.width() * image.height() / 16 && colours.size() >= 3;
}

TEST(ActionImages, EveryActionHasADrawnImage) {
    const QStringList available = ActionImageNames();
    QSet<QString> expected;
    for (const char* name : kActions) {
        SCOPED_TRACE(name);
        expected.insert(QString::fromLatin1(name));
        const QIcon icon = ActionImage(QString::fromLatin1(name));
        ASSERT_FALSE(icon.isNull());
        // Converting to ARGB32 gives pixel() an alpha that Drawn can test, whatever format the
        // pixmap came in.
        const QImage image = icon.pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(image.size(), QSize(24, 24));
        EXPECT_TRUE(Drawn(image));
    }
    // Compared as sets, so the order of ActionImageNames does not matter, but a name missing from
    // kActions or an extra one fails.
    EXPECT_EQ(QSet<QString>(available.begin(), available.end()), expected);
    EXPECT_TRUE(ActionImage(QStringLiteral("acNoSuchAction")).isNull());
}

TEST(ActionImages, ImagesDifferFromEachOther) {
    QSet<QByteArray> seen;
    for (const char* name : kActions) {
        const QImage image = ActionImage(QString::fromLatin1(name)).pixmap(24, 24).toImage();
        // The raw pixel bytes serve as the fingerprint, so two actions with byte-identical images
        // are caught here.
        const QByteArray bytes(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
        EXPECT_FALSE(seen.contains(bytes)) << name << " looks like another action";
        seen.insert(bytes);
    }
}

TEST(ProgramIcon, HasItsSizesAndIsTheVersionInformationsIcon) {
    const QIcon icon = ProgramIcon();
    ASSERT_FALSE(icon.isNull());
    for (int size : {16, 32, 48, 256}) {
        const QImage image = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(image.size(), QSize(size, size));
        EXPECT_TRUE(Drawn(image)) << size;
    }
    // The icon read from the program's file must equal ProgramIcon at 32 pixels.
    const TVersionInformation own(ProgramFile());
    ASSERT_FALSE(own.Icon.isNull());
    EXPECT_EQ(own.Icon.pixmap(32, 32).toImage(), icon.pixmap(32, 32).toImage());

    QTemporaryDir dir;
    const QString other = dir.filePath(QStringLiteral("other"));
    // Opening for writing creates an empty file, which holds no icon, so its version information
    // must report a null one.
    QFile(other).open(QIODevice::WriteOnly);
    EXPECT_TRUE(TVersionInformation(other).Icon.isNull());
}

} // namespace
