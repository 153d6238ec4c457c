// Feeds any bytes to the profile's JSON codec, both ways. As a document: it
// is accepted or refused with a reason, and an accepted profile written out
// again reads back to the same bytes. As a record (any bytes, version 259):
// when the profile passes the import's check, its JSON reads back to the very
// same record.
#include "shared/profiles/profilecheck.h"
#include "shared/profiles/profilejson.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace
{

void roundTrip(const TMouseProfileInfo &profile)
{
    auto back = std::make_unique<TMouseProfileInfo>();
    ProfileJson::Refusal refusal;
    if (!ProfileJson::fromBytes(ProfileJson::toBytes(profile), *back, &refusal) ||
        std::memcmp(back.get(), &profile, sizeof profile) != 0)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    auto profile = std::make_unique<TMouseProfileInfo>(zeroedRecord<TMouseProfileInfo>());
    if (size > 0 && data[0] == '{') {
        ProfileJson::Refusal refusal;
        const QByteArray text(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
        if (ProfileJson::fromBytes(text, *profile, &refusal))
            roundTrip(*profile);
        else if (refusal.reason.isEmpty())
            __builtin_trap();
        return 0;
    }
    std::memcpy(profile.get(), data, std::min(size, sizeof(TMouseProfileInfo)));
    profile->ProfileHeader.FFileVersion = ProfileRecordVersion;
    if (ProfileCheck::checkProfile(*profile).empty())
        roundTrip(*profile);
    return 0;
}
