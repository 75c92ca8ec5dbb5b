/*
 * Maps the system locale to a Windows-style language identifier and sets up the program's
 * Portuguese (Brazil) language. LanguageIdOfLocale tries the exact language-and-territory table,
 * then the per-language table, then falls back to 1033. SystemLanguageId asks whichever
 * SystemLanguage sits in the shared slot, and InstallSystemLanguage swaps that object.
 * InstallProgramLanguage sets the default locale and attaches at most one Qt translator to the
 * application.
 */
#include "platform/system_language.h"

#include "platform/logging.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <utility>

namespace {

struct ExactEntry {
    QLocale::Language language;
    QLocale::Territory territory;
    int id;
};

// Identifiers of the common locales.
constexpr ExactEntry kExact[] = {
    {QLocale::Portuguese, QLocale::Brazil, 1046},    {QLocale::Portuguese, QLocale::Portugal, 2070},
    {QLocale::English, QLocale::UnitedStates, 1033}, {QLocale::English, QLocale::UnitedKingdom, 2057},
    {QLocale::English, QLocale::Canada, 4105},       {QLocale::English, QLocale::Australia, 3081},
    {QLocale::Spanish, QLocale::Spain, 3082},        {QLocale::Spanish, QLocale::Mexico, 2058},
    {QLocale::Spanish, QLocale::Argentina, 11274},   {QLocale::French, QLocale::France, 1036},
    {QLocale::French, QLocale::Canada, 3084},        {QLocale::German, QLocale::Germany, 1031},
    {QLocale::German, QLocale::Switzerland, 2055},   {QLocale::Italian, QLocale::Italy, 1040},
    {QLocale::Dutch, QLocale::Netherlands, 1043},    {QLocale::Polish, QLocale::Poland, 1045},
    {QLocale::Russian, QLocale::Russia, 1049},       {QLocale::Japanese, QLocale::Japan, 1041},
    {QLocale::Chinese, QLocale::China, 2052},        {QLocale::Chinese, QLocale::Taiwan, 1028},
    {QLocale::Korean, QLocale::SouthKorea, 1042},    {QLocale::Turkish, QLocale::Turkey, 1055},
    {QLocale::Swedish, QLocale::Sweden, 1053},       {QLocale::Czech, QLocale::CzechRepublic, 1029},
};

struct PrimaryEntry {
    QLocale::Language language;
    int primary; // primary language id; the default sub-language (1) is added
};

// This table is read only when no exact row matches. Each listed language yields its primary id
// with sub-language 1 placed above the low ten bits.
constexpr PrimaryEntry kPrimary[] = {
    {QLocale::Portuguese, 0x16}, {QLocale::English, 0x09},  {QLocale::Spanish, 0x0A}, {QLocale::French, 0x0C},
    {QLocale::German, 0x07},     {QLocale::Italian, 0x10},  {QLocale::Dutch, 0x13},   {QLocale::Polish, 0x15},
    {QLocale::Russian, 0x19},    {QLocale::Japanese, 0x11}, {QLocale::Chinese, 0x04}, {QLocale::Korean, 0x12},
    {QLocale::Turkish, 0x1F},    {QLocale::Swedish, 0x1D},  {QLocale::Czech, 0x05},
};

class QtSystemLanguage final : public SystemLanguage {
public:
    int languageId() const override { return LanguageIdOfLocale(QLocale::system()); }
};

// The function-local static builds the default on first use. The reference it returns lets
// InstallSystemLanguage swap the owner in place.
std::unique_ptr<SystemLanguage>& LanguageSlot() {
    static std::unique_ptr<SystemLanguage> language = std::make_unique<QtSystemLanguage>();
    return language;
}

} // namespace

int LanguageIdOfLocale(const QLocale& locale) {
    for (const ExactEntry& e : kExact)
        if (e.language == locale.language() && e.territory == locale.territory()) return e.id;
    // For example, English in Ireland has no exact row, so English's 0x09 gives (1 << 10) | 9 =
    // 1033. Portuguese in Angola gives 1024 | 0x16 = 1046.
    for (const PrimaryEntry& e : kPrimary)
        if (e.language == locale.language()) return (1 << 10) | e.primary;
    return 1033;
}

int SystemLanguageId() { return LanguageSlot()->languageId(); }

std::unique_ptr<SystemLanguage> InstallSystemLanguage(std::unique_ptr<SystemLanguage> language) {
    // Swapping hands the previous object back to the caller, who then owns it. Passing nullptr
    // puts a fresh locale-backed object in the slot.
    if (!language) language = std::make_unique<QtSystemLanguage>();
    std::swap(LanguageSlot(), language);
    return language;
}

QLocale ProgramLocale() { return QLocale(QLocale::Portuguese, QLocale::Brazil); }

bool InstallProgramLanguage() {
    // The default locale is set before the application check, so dates follow Portuguese even when
    // the call returns false.
    QLocale::setDefault(ProgramLocale());
    auto* app = QCoreApplication::instance();
    if (!app) return false;
    // One translator for the whole run; a second call keeps the first.
    if (app->findChild<QTranslator*>(QStringLiteral("qtTranslations"))) return true;
    // The translator is parented to the application and dies with it. The object name is what the
    // findChild check above looks for.
    auto* translator = new QTranslator(app);
    translator->setObjectName(QStringLiteral("qtTranslations"));
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(ProgramLocale(), QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        qCWarning(lcPlatform) << "Qt's Portuguese translations are not installed in" << folder;
        // The failed translator is deleted, so a later call finds no child by that name and tries
        // the load again.
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}
