#pragma once
// Where a content entry comes from: the published reference content the service provides ("SRD_5_2"), or
// homebrew and campaign content written by users ("CUSTOM"). The pages word sources themselves, so the
// values carry no label.
#include <string_view>

#include "vtt_rules/enum_words.h"

namespace rules {

enum class ContentSource { srd, custom };

inline constexpr EnumWords<ContentSource, 2> kContentSourceWords{{
    {ContentSource::srd, "srd", "SRD_5_2", ""},
    {ContentSource::custom, "custom", "CUSTOM", ""},
}};
static_assert(inDeclarationOrder(kContentSourceWords));
constexpr const auto& wordsOf(ContentSource) { return kContentSourceWords; }

// Strict: a FormatError "Unknown content source: <text>".
inline ContentSource contentSourceFromJson(std::string_view text) {
  return requireWord<ContentSource>(text, "content source");
}

}  // namespace rules
