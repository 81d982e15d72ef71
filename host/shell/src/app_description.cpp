/*
 * Builds the start-up description on a thread of its own, because a thread's stack size can be
 * chosen when it is created. A job on the caller's stack carries the assets in and the result out,
 * and a result left empty means failure.
 */
#include "app_description.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>

#include "brakmoor/csp.h"

namespace brakmoor {
namespace {

constexpr std::size_t description_stack_size = std::size_t{8} * 1024 * 1024;

struct DescriptionJob {
    const AssetTable* assets;
    std::optional<AppDescription> result;
};

void* build_description(void* arg) {
    auto* job = static_cast<DescriptionJob*>(arg);
    // An exception leaving a thread's start function would terminate the process, so it is
    // reported here and `result` stays empty.
    try {
        AppDescription description;
        description.assets = job->assets;
        description.deployment = built_in_deployment();
        description.policy_text = build_policy_text(description.deployment);
        // Set last, so a half-built description is never handed over.
        job->result = std::move(description);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "generated application context panicked during creation: %s\n",
                     e.what());
    } catch (...) {
        std::fprintf(stderr, "generated application context panicked during creation\n");
    }
    return nullptr;
}

}  // namespace

AppDescription build_description_on_large_stack(const AssetTable& assets) {
    DescriptionJob job{&assets, std::nullopt};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, description_stack_size);
    pthread_t thread;
    const int error = pthread_create(&thread, &attributes, build_description, &job);
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", std::strerror(error));
        std::exit(101);
    }
    // The join keeps `job` alive while the thread uses it and makes reading `result` possible
    // without a lock.
    pthread_join(thread, nullptr);
    if (!job.result) std::exit(101);
    return std::move(*job.result);
}

}  // namespace brakmoor
