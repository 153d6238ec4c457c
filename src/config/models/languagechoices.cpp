#include "config/models/languagechoices.h"

#include "shared/lang/uilanguage.h"

namespace LanguageChoices
{

QList<LanguageChoice> fill(const TuiLanguage &language)
{
    QList<LanguageChoice> choices;
    for (const QString &code : language.languageCodes()) {
        const QString name = TuiLanguage::GetLanguageLongNameByLangID(code);
        if (!name.isEmpty())
            choices.append({code, name});
    }
    return choices;
}

} // namespace LanguageChoices
