// The font reader made before the application object: it reads Qt's font
// list only once that object exists, and ends either way.
#include "ui/fontlistreader.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace
{

TEST(FontListReader, ReadsOnlyOnceTheApplicationExistsAndEndsEitherWay)
{
    // A start that ends before the application object is made: the thread
    // ends without touching Qt's font list (which would abort without one).
    {
        const Skin::FontListReader unused;
    }

    Skin::FontListReader reader;
    int argc = 1;
    char name[] = "test_fontlistreader";
    char *argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    {
        const Skin::FontListReader::Reading reading(reader);
    }
    EXPECT_FALSE(QFontDatabase::families().isEmpty());
}

} // namespace
