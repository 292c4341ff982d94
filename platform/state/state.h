#pragma once
// Shared state for the whole app: providers in one container.
//
// A provider is a constant description of how to make a value from a Ref; the container makes it on first
// read and keeps it. A build that `watch`es other providers is rebuilt when one of them changes (==);
// `read` takes a value once. Pages `listen` and own the Subscription, so it ends with the page.
//
//   inline const Provider<QUrl> serverUrlProvider{[](Ref&) { return QUrl("https://vtt.example/"); }};
//   inline const Provider<std::shared_ptr<ApiClient>> apiClientProvider{[](Ref& ref) {
//     return std::make_shared<ApiClient>(ref.watch(serverUrlProvider));   // a new URL makes a new client
//   }};
//   // One per campaign, made on first use and disposed when the last page stops watching it.
//   inline const Family<std::shared_ptr<CampaignSession>, std::string> campaignSessionProvider{
//       autoDispose, [](Ref& ref, const std::string& id) {
//         auto session = std::make_shared<CampaignSession>(id, ref.read(apiClientProvider));
//         ref.onDispose([session] { session->dispose(); });
//         return session;
//       }};
//   inline const AsyncProvider<AuthMethods> signInMethodsProvider{[](Ref& ref) -> QCoro::Task<AuthMethods> {
//     auto api = ref.read(apiClientProvider);   // copy what the coroutine keeps across co_await
//     co_return AuthMethods::fromJson(co_await api->get("api/auth/methods"));
//   }};
//
//   ProviderContainer container({override(serverUrlProvider, testUrl)});   // tests replace what they need
//   auto session = container.read(campaignSessionProvider("c1"));
//   _sub = container.listen(appSettingsProvider, [this](const AppSettings& s) { apply(s); },
//                           {.fireImmediately = true});
//   container.read(appSettingsProvider.notifier()).update(...);   // a notifier changes its state
//   AuthMethods methods = co_await container.read(signInMethodsProvider.future());
//   ProviderContainer player(container, {override(actingAsProvider, playerId)});  // a test player's app
//
// Kinds: Provider<T> and Family<T, Arg> (a value), AsyncProvider<T> and AsyncFamily<T, Arg> (an
// AsyncValue<T>: loading, data or error), NotifierProvider<N> and NotifierFamily<N, Arg> (a Notifier<T> or
// AsyncNotifier<T> with operations). `autoDispose` as the first argument disposes the value once nothing
// watches or listens to it; `ref.onDispose` registers its clean-up, which also runs before each rebuild.
// A provider's identity is the object it was declared as, so declare providers as `inline const` globals
// and families' members by argument (compared with ==, hashed with std::hash where there is one).
//
// Nested containers (the one statement of their rule; the container's code follows it): a nested container
// has its own value for every provider it overrides and for every provider whose build watched or read,
// directly or through others, a provider it has its own value for. Every other provider it shares with its
// parent: a value a nested container builds from nothing of its own moves up to the highest container that
// can share it, where the others find it. This is decided when the nested container first uses a provider,
// so watch and read what a provider depends on before its first co_await.
//
// Outside the container, a value that others watch is an ObservableValue (observable_value.h) and a result
// that coroutines wait for a Completion (completion.h); both end their listeners and waiters the same way,
// through a Subscription or the waiting coroutine.
//
// Everything runs on the UI thread; listeners are called synchronously, in subscription order, only when
// the value changed. Work started without waiting for it goes through `detach` (detached_task.h); timers
// go through `clockProvider` (clock.h), which tests replace with a FakeClock (fake_clock.h).
#include "platform/state/async_value.h"
#include "platform/state/clock.h"
#include "platform/state/completion.h"
#include "platform/state/detached_task.h"
#include "platform/state/notifier.h"
#include "platform/state/observable_value.h"
#include "platform/state/provider.h"
#include "platform/state/provider_container.h"
