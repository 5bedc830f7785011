/*
 * Builds the Record window's channel-type list: each entry takes its type's code, an empty name
 * and its index as id.
 */
#include "recording/TypeNameTable.h"

namespace korvalin {

std::array<TChType, kChannelTypeCount> RecordWindowChannelTypes() {
    std::array<TChType, kChannelTypeCount> list;
    for (std::int32_t i = 0; i < kChannelTypeCount; ++i) list[i].Set(TTypeNameTable::ChannelTypes[i], "", i);
    return list;
}

}  // namespace korvalin
