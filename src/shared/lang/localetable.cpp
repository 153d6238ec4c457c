#include "shared/lang/localetable.h"

#include <QMap>

#include <optional>

namespace
{

struct LangIdRow {
    quint16 id;
    const char *locale; // Qt locale name: language[_Script]_Territory
};

// Windows language identifiers of the supported locales. The first row of a
// language is its primary (SUBLANG_DEFAULT) entry.
constexpr LangIdRow LangIdRows[] = {
    {0x0401, "ar_SA"},      {0x0801, "ar_IQ"},      {0x0C01, "ar_EG"},      {0x1001, "ar_LY"},
    {0x1401, "ar_DZ"},      {0x1801, "ar_MA"},      {0x1C01, "ar_TN"},      {0x2001, "ar_OM"},
    {0x2401, "ar_YE"},      {0x2801, "ar_SY"},      {0x2C01, "ar_JO"},      {0x3001, "ar_LB"},
    {0x3401, "ar_KW"},      {0x3801, "ar_AE"},      {0x3C01, "ar_BH"},      {0x4001, "ar_QA"},
    {0x0402, "bg_BG"},      {0x0403, "ca_ES"},      {0x0804, "zh_Hans_CN"}, {0x0404, "zh_Hant_TW"},
    {0x0C04, "zh_Hant_HK"}, {0x1004, "zh_Hans_SG"}, {0x1404, "zh_Hant_MO"}, {0x0405, "cs_CZ"},
    {0x0406, "da_DK"},      {0x0407, "de_DE"},      {0x0807, "de_CH"},      {0x0C07, "de_AT"},
    {0x1007, "de_LU"},      {0x1407, "de_LI"},      {0x0408, "el_GR"},      {0x0409, "en_US"},
    {0x0809, "en_GB"},      {0x0C09, "en_AU"},      {0x1009, "en_CA"},      {0x1409, "en_NZ"},
    {0x1809, "en_IE"},      {0x1C09, "en_ZA"},      {0x2009, "en_JM"},      {0x2809, "en_BZ"},
    {0x2C09, "en_TT"},      {0x3009, "en_ZW"},      {0x3409, "en_PH"},      {0x4009, "en_IN"},
    {0x4409, "en_MY"},      {0x4809, "en_SG"},      {0x0C0A, "es_ES"},      {0x080A, "es_MX"},
    {0x100A, "es_GT"},      {0x140A, "es_CR"},      {0x180A, "es_PA"},      {0x1C0A, "es_DO"},
    {0x200A, "es_VE"},      {0x240A, "es_CO"},      {0x280A, "es_PE"},      {0x2C0A, "es_AR"},
    {0x300A, "es_EC"},      {0x340A, "es_CL"},      {0x380A, "es_UY"},      {0x3C0A, "es_PY"},
    {0x400A, "es_BO"},      {0x440A, "es_SV"},      {0x480A, "es_HN"},      {0x4C0A, "es_NI"},
    {0x500A, "es_PR"},      {0x540A, "es_US"},      {0x040B, "fi_FI"},      {0x040C, "fr_FR"},
    {0x080C, "fr_BE"},      {0x0C0C, "fr_CA"},      {0x100C, "fr_CH"},      {0x140C, "fr_LU"},
    {0x180C, "fr_MC"},      {0x040D, "he_IL"},      {0x040E, "hu_HU"},      {0x040F, "is_IS"},
    {0x0410, "it_IT"},      {0x0810, "it_CH"},      {0x0411, "ja_JP"},      {0x0412, "ko_KR"},
    {0x0413, "nl_NL"},      {0x0813, "nl_BE"},      {0x0414, "nb_NO"},      {0x0814, "nn_NO"},
    {0x0415, "pl_PL"},      {0x0416, "pt_BR"},      {0x0816, "pt_PT"},      {0x0417, "rm_CH"},
    {0x0418, "ro_RO"},      {0x0419, "ru_RU"},      {0x041A, "hr_HR"},      {0x101A, "hr_BA"},
    {0x081A, "sr_Latn_RS"}, {0x0C1A, "sr_Cyrl_RS"}, {0x181A, "sr_Latn_BA"}, {0x1C1A, "sr_Cyrl_BA"},
    {0x141A, "bs_Latn_BA"}, {0x201A, "bs_Cyrl_BA"}, {0x041B, "sk_SK"},      {0x041C, "sq_AL"},
    {0x041D, "sv_SE"},      {0x081D, "sv_FI"},      {0x041E, "th_TH"},      {0x041F, "tr_TR"},
    {0x0420, "ur_PK"},      {0x0421, "id_ID"},      {0x0422, "uk_UA"},      {0x0423, "be_BY"},
    {0x0424, "sl_SI"},      {0x0425, "et_EE"},      {0x0426, "lv_LV"},      {0x0427, "lt_LT"},
    {0x0428, "tg_Cyrl_TJ"}, {0x0429, "fa_IR"},      {0x042A, "vi_VN"},      {0x042B, "hy_AM"},
    {0x042C, "az_Latn_AZ"}, {0x082C, "az_Cyrl_AZ"}, {0x042D, "eu_ES"},      {0x042E, "hsb_DE"},
    {0x082E, "dsb_DE"},     {0x042F, "mk_MK"},      {0x0432, "tn_ZA"},      {0x0434, "xh_ZA"},
    {0x0435, "zu_ZA"},      {0x0436, "af_ZA"},      {0x0437, "ka_GE"},      {0x0438, "fo_FO"},
    {0x0439, "hi_IN"},      {0x043A, "mt_MT"},      {0x043B, "se_NO"},      {0x083B, "se_SE"},
    {0x0C3B, "se_FI"},      {0x083C, "ga_IE"},      {0x043E, "ms_MY"},      {0x083E, "ms_BN"},
    {0x043F, "kk_KZ"},      {0x0440, "ky_KG"},      {0x0441, "sw_KE"},      {0x0442, "tk_TM"},
    {0x0443, "uz_Latn_UZ"}, {0x0843, "uz_Cyrl_UZ"}, {0x0444, "tt_RU"},      {0x0445, "bn_IN"},
    {0x0845, "bn_BD"},      {0x0446, "pa_IN"},      {0x0447, "gu_IN"},      {0x0448, "or_IN"},
    {0x0449, "ta_IN"},      {0x044A, "te_IN"},      {0x044B, "kn_IN"},      {0x044C, "ml_IN"},
    {0x044D, "as_IN"},      {0x044E, "mr_IN"},      {0x044F, "sa_IN"},      {0x0450, "mn_MN"},
    {0x0451, "bo_CN"},      {0x0452, "cy_GB"},      {0x0453, "km_KH"},      {0x0454, "lo_LA"},
    {0x0456, "gl_ES"},      {0x0457, "kok_IN"},     {0x045A, "syr_SY"},     {0x045B, "si_LK"},
    {0x045E, "am_ET"},      {0x0461, "ne_NP"},      {0x0462, "fy_NL"},      {0x0463, "ps_AF"},
    {0x0464, "fil_PH"},     {0x0465, "dv_MV"},      {0x0468, "ha_NG"},      {0x046A, "yo_NG"},
    {0x046C, "nso_ZA"},     {0x046D, "ba_RU"},      {0x046E, "lb_LU"},      {0x046F, "kl_GL"},
    {0x0470, "ig_NG"},      {0x0478, "ii_CN"},      {0x047E, "br_FR"},      {0x0480, "ug_CN"},
    {0x0481, "mi_NZ"},      {0x0482, "oc_FR"},      {0x0483, "co_FR"},      {0x0484, "gsw_FR"},
    {0x0485, "sah_RU"},     {0x0487, "rw_RW"},      {0x0488, "wo_SN"},      {0x0491, "gd_GB"},
};

struct ResolvedRow {
    quint16 id;
    QLocale locale;
};

// Qt gives some territories a regional name ("American English"); the
// language's own name is the one most of its locales of that script use.
QString plainNativeName(const QLocale &locale)
{
    QMap<QString, int> votes;
    const auto all =
        QLocale::matchingLocales(locale.language(), locale.script(), QLocale::AnyTerritory);
    for (const QLocale &l : all) {
        const QString name = l.nativeLanguageName();
        if (!name.isEmpty())
            ++votes[name];
    }
    QString best = locale.nativeLanguageName();
    int bestVotes = 0;
    for (auto it = votes.cbegin(); it != votes.cend(); ++it) {
        if (it.value() > bestVotes) {
            best = it.key();
            bestVotes = it.value();
        }
    }
    return best;
}

struct Tables {
    QList<ResolvedRow> rows; // only rows whose language Qt knows
    QHash<QString, QString> names;

    Tables()
    {
        QHash<QPair<int, int>, QString> nameCache;
        for (const LangIdRow &row : LangIdRows) {
            const QLocale locale(QLatin1StringView(row.locale));
            if (locale.language() == QLocale::C)
                continue;
            rows.append({row.id, locale});
            const QPair<int, int> key(int(locale.language()), int(locale.script()));
            auto it = nameCache.find(key);
            if (it == nameCache.end())
                it = nameCache.insert(key, plainNativeName(locale));
            if (!it->isEmpty())
                names.insert(LocaleTable::formatLangId(row.id), *it);
        }
    }
};

const Tables &tables()
{
    static const Tables t; // thread-safe initialisation
    return t;
}

} // namespace

namespace LocaleTable
{

const QHash<QString, QString> &nativeNames()
{
    return tables().names;
}

QLocale localeForLangId(quint16 langId)
{
    for (const ResolvedRow &row : tables().rows) {
        if (row.id == langId)
            return row.locale;
    }
    return QLocale::c();
}

quint16 langIdForLocale(const QLocale &locale)
{
    // Exact match first; else the script matters more than the territory
    // (it tells Simplified from Traditional Chinese).
    quint16 scriptMatch = 0;
    quint16 territoryMatch = 0;
    quint16 languageMatch = 0;
    for (const ResolvedRow &row : tables().rows) {
        if (row.locale.language() != locale.language())
            continue;
        const bool script = row.locale.script() == locale.script();
        const bool territory = row.locale.territory() == locale.territory();
        if (script && territory)
            return row.id;
        if (script && !scriptMatch)
            scriptMatch = row.id;
        if (territory && !territoryMatch)
            territoryMatch = row.id;
        if (!languageMatch)
            languageMatch = row.id;
    }
    if (scriptMatch)
        return scriptMatch;
    return territoryMatch ? territoryMatch : languageMatch;
}

namespace
{

std::optional<QLocale> &chosenUserLocale()
{
    static std::optional<QLocale> locale;
    return locale;
}

} // namespace

QLocale userLocale()
{
    return chosenUserLocale().value_or(QLocale::system());
}

void setUserLocale(const QLocale &locale)
{
    chosenUserLocale() = locale;
}

QLocale localeFromPosix(const QString &lcAll, const QString &lcMessages, const QString &lang)
{
    for (QString value : {lcAll, lcMessages, lang}) {
        if (value.isEmpty())
            continue;
        // "zh_CN.UTF-8@variant" -> "zh_CN"
        for (qsizetype i = 0; i < value.size(); ++i) {
            if (value.at(i) == u'.' || value.at(i) == u'@') {
                value.truncate(i);
                break;
            }
        }
        if (value == u"C" || value == u"POSIX")
            return QLocale::c();
        return QLocale(value);
    }
    return QLocale::system();
}

QString formatLangId(quint16 langId)
{
    return QStringLiteral("%1").arg(langId, 4, 16, QLatin1Char('0')).toUpper();
}

QString osDefaultLangId()
{
    const quint16 id = langIdForLocale(userLocale());
    return formatLangId(id ? id : quint16(0x0409));
}

QString abbreviatedLanguagePrefix(quint16 langId)
{
    // Where the Windows abbreviation does not start with the ISO code.
    switch (langId) {
    case 0x0804: // CHS
    case 0x0404: // CHT
        return QStringLiteral("ch");
    case 0x0411: // JPN
        return QStringLiteral("jp");
    case 0x0421: // IND
        return QStringLiteral("in");
    case 0x0414: // NOR
    case 0x0814: // NON
        return QStringLiteral("no");
    default:
        break;
    }
    for (const ResolvedRow &row : tables().rows) {
        if (row.id == langId)
            return row.locale.name().left(2).toLower();
    }
    return QString();
}

} // namespace LocaleTable
