#pragma once
#include <string>
#include <string_view>

namespace brakmoor {

// Chromium switches that keep the page running at full speed while the window is minimised,
// covered or hidden: the microphone gate, the world stream and the voice mix live in the page, and
// the player keeps us in the background while playing.
inline constexpr std::string_view keep_alive_switches =
    "--disable-renderer-backgrounding --disable-background-timer-throttling "
    "--disable-backgrounding-occluded-windows";
// Features switched off in the same list the user's --disable-features goes into: two that throttle
// hidden pages on their own, and the mDNS masking of local addresses in ICE candidates. That
// masking protects users from arbitrary web pages; our window shows only our own page, and a voice
// server on the same network or machine cannot resolve ".local" names, so the call would never
// connect.
inline constexpr std::string_view keep_alive_disabled_features =
    "IntensiveWakeUpThrottling,CalculateNativeWinOcclusion,WebRtcHideLocalIpsWithMdns";

// The user's Chromium flags (QTWEBENGINE_CHROMIUM_FLAGS) with ours added. The user's flags all
// stay; Chromium keeps only the last --disable-features, so our features join the user's list
// instead of starting a second one.
std::string merge_chromium_flags(std::string_view user_flags);

}  // namespace brakmoor
