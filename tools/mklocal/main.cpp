// mklocal: builds the language file ui.local from the readable language
// sources (data/lang/*.lang).
//
//   mklocal [--strict] -o <ui.local> <source.lang>...
//
// Every source file must parse; a source text that some language lacks is
// reported and written with an empty value (an error with --strict).

#include "shared/lang/langsource.h"
#include "shared/lang/uilocalfile.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

namespace
{

int usage(QTextStream &err)
{
    err << "usage: mklocal [--strict] -o <ui.local> <source.lang>...\n";
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);

    QString output;
    bool strict = false;
    QStringList inputs;
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg == u"-o" && i + 1 < args.size())
            output = args.at(++i);
        else if (arg == u"--strict")
            strict = true;
        else if (arg.startsWith(u'-'))
            return usage(err);
        else
            inputs.append(arg);
    }
    if (output.isEmpty() || inputs.isEmpty())
        return usage(err);

    QStringList errors;
    QList<LangSource> sources;
    for (const QString &input : inputs) {
        if (auto source = LangSourceFormat::load(input, &errors))
            sources.append(*source);
    }
    QStringList missing;
    std::optional<UiLocalData> data;
    if (errors.isEmpty())
        data = LangSourceFormat::build(sources, &errors, &missing);
    for (const QString &line : missing)
        err << (strict ? "error: " : "warning: ") << line << '\n';
    for (const QString &line : errors)
        err << "error: " << line << '\n';
    if (!data || (strict && !missing.isEmpty()))
        return 1;

    QString saveError;
    if (!UiLocalFile::save(output, *data, &saveError)) {
        err << "error: " << output << ": " << saveError << '\n';
        return 1;
    }
    return 0;
}
