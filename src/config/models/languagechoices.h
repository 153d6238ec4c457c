// The language box's entries: each language of the language file whose code
// the table of locales knows, shown by its own name.
#pragma once

#include <QList>
#include <QString>

class TuiLanguage;

struct LanguageChoice {
    QString code;        // "0409"
    QString displayName; // "English", "简体中文"
};

namespace LanguageChoices
{

// In language-list order; codes the table lacks are left out, so the box
// index and the language index agree only while the table knows every code.
QList<LanguageChoice> fill(const TuiLanguage &language);

} // namespace LanguageChoices
