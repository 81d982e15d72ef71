/*
 * Keeps the event listeners and posts one callback message to the page port for each listener an
 * emission matches. The mutex guards both the list and the id counter. The id that listen returns
 * is needed, together with the same event name, to unlisten.
 */
#include "brakmoor/event_hub.h"

#include <algorithm>

namespace brakmoor {

long long EventHub::listen(std::string event, std::string target_label, long long handler_id) {
    std::lock_guard lock(mutex_);
    // One counter serves all events, so an id is not reused for another event.
    const long long id = next_event_id_++;
    listeners_.push_back({std::move(event), std::move(target_label), handler_id, id});
    return id;
}

void EventHub::unlisten(const std::string& event, long long event_id) {
    std::lock_guard lock(mutex_);
    // Both values must match; an unknown pair removes nothing.
    std::erase_if(listeners_,
                  [&](const Listener& l) { return l.event == event && l.event_id == event_id; });
}

void EventHub::emit(const std::string& event, const nlohmann::json& payload,
                    const std::string& source_label) {
    // Posting under the lock keeps the order of concurrent emissions the same for every listener.
    std::lock_guard lock(mutex_);
    for (const auto& l : listeners_) {
        if (l.event != event) continue;
        // A listener without a label hears every emission of its event. A labelled one needs an
        // equal source label, so an emission with an empty label passes it by.
        if (!l.target_label.empty() && l.target_label != source_label) continue;
        post_callback(*port_, l.handler_id,
                      {{"event", event}, {"id", l.event_id}, {"payload", payload}});
    }
}

}  // namespace brakmoor
