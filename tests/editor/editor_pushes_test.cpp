// The 33 ms tick: what goes to the page, in which order, and what is held
// back when nothing changed.
#include "editor_fixture.h"

#include "editor/PageScripts.h"

#include <set>

namespace editor_pushes_test {

using editortest::EditorTest;

// The forms differ in how much they check. The plain call stops at an absent bridge object but
// would throw if the object lacked the method; the guarded call tests the method too. The ready
// form wraps its test in a function, so the page hands back true or false and the editor can tell
// whether the payload arrived.
TEST(EditorScripts, EveryFormIsGuardedByTheBridgeObject) {
    EXPECT_EQ(pagescript::call("paramsChanged", R"({"a":1})"),
              R"(window.orvaneFromHost && window.orvaneFromHost.paramsChanged({"a":1});)");
    EXPECT_EQ(pagescript::guardedCall("patchesListed", "{}"),
              "window.orvaneFromHost && window.orvaneFromHost.patchesListed && "
              "window.orvaneFromHost.patchesListed({});");
    EXPECT_EQ(pagescript::ready("{}"),
              "(function(){ if (window.orvaneFromHost) { window.orvaneFromHost.ready({}); return true; } "
              "return false; })();");
}

// No page load is reported here, so parameter pushes do not wait for the ready payload. The first
// tick has nothing sent before to compare with, hence the full set.
TEST_F(EditorTest, FirstTickSendsEveryParameterThenOnlyWhatChanged) {
    editor->timerCallback();
    auto sent = calls("paramsChanged");
    ASSERT_EQ(sent.size(), 1u);
    const auto& all = sent[0].getDynamicObject()->getProperties();
    EXPECT_EQ(all.size(), OrvaneAudioProcessor::kParamCount);
    // Values travel in the parameter's own units, not the host's 0 to 1 range, which could not
    // hold 2.0.
    EXPECT_EQ(static_cast<double>(all["osc1_wave"]), 2.0);
    EXPECT_EQ(all.getName(0).toString(), "osc1_wave");  // registry order

    page.clearEvaluations();
    editor->timerCallback();
    EXPECT_TRUE(page.evaluations().empty()) << "an unchanged tick sends nothing";

    // A host automating one parameter.
    auto& pw = param("osc1_pw");
    // The host's setter takes a normalised value, so 0.3 is converted first.
    pw.setValueNotifyingHost(pw.convertTo0to1(0.3f));
    editor->timerCallback();
    sent = calls("paramsChanged");
    ASSERT_EQ(sent.size(), 1u);
    const auto& one = sent[0].getDynamicObject()->getProperties();
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one.getName(0).toString(), "osc1_pw");
    // Compared with the parameter's own reading, not with 0.3, because the trip through the
    // normalised float need not give back exactly 0.3.
    EXPECT_DOUBLE_EQ(static_cast<double>(one["osc1_pw"]), static_cast<double>(plain("osc1_pw")));

    // The same value again: the listener fires, nothing is sent.
    page.clearEvaluations();
    pw.setValueNotifyingHost(pw.convertTo0to1(0.3f));
    editor->timerCallback();
    EXPECT_TRUE(calls("paramsChanged").empty());
}

TEST_F(EditorTest, ReadyIsOfferedOnAttempts0To11ThenEveryFifteenthUntilATrueAnswer) {
    // This tick does not use up an attempt: numbering starts at the first tick after the load.
    editor->timerCallback();  // before any page load: no offer
    EXPECT_EQ(readyOffers(), 0);
    page.finishPageLoad();
    std::vector<int> offeredAt;
    for (int attempt = 0; attempt < 50; ++attempt) {
        page.clearEvaluations();
        editor->timerCallback();
        if (readyOffers() > 0) {
            offeredAt.push_back(attempt);
            EXPECT_EQ(page.evaluations().front().wantsResult, true);
            // Answering frees the next offer. Left unanswered, the first one would block the rest
            // and the list would hold only attempt 0.
            page.resolveNext(false);  // the page's script has not run yet
        }
    }
    // Twelve attempts in a row, then multiples of 15: attempts 12 to 14 are skipped, 15, 30 and 45
    // offer, and the loop ends at 49, before 60 is reached.
    const std::vector<int> expected{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 30, 45};
    EXPECT_EQ(offeredAt, expected);
    EXPECT_TRUE(editor->isReadyPending());
    EXPECT_FALSE(editor->isReadyDelivered());
}

TEST_F(EditorTest, NoOfferWhileOneIsInFlightAndOnlyTrueConfirms) {
    page.finishPageLoad();
    // Forty ticks cover several attempts that would otherwise offer again, so a count of one shows
    // that the unanswered offer holds them back.
    for (int i = 0; i < 40; ++i) editor->timerCallback();
    EXPECT_EQ(readyOffers(), 1) << "the first offer is still unanswered";
    EXPECT_EQ(page.pendingResultCount(), 1);

    // Answers that are not a true value leave the payload pending.
    const juce::var notTrue[] = {juce::var(), juce::var(1), juce::var("true"), juce::var(false)};
    // A loose conversion to bool would take both the number 1 and the string "true" as true, so
    // the answer's type has to be checked as well as its value.
    for (const juce::var& answer : notTrue) {
        page.resolveNext(answer);
        EXPECT_TRUE(editor->isReadyPending()) << answer.toString();
        EXPECT_FALSE(editor->isReadyDelivered());
        // Fifteen ticks are enough to reach the next offer, since any fifteen attempts in a row
        // include a multiple of 15. The loop stops as soon as one is in flight.
        for (int i = 0; i < 15 && page.pendingResultCount() == 0; ++i) editor->timerCallback();
        ASSERT_EQ(page.pendingResultCount(), 1);
    }
    // A script error ends the offer just as a wrong answer does: the payload stays pending and a
    // later attempt offers it again.
    page.failNext("ReferenceError");
    EXPECT_TRUE(editor->isReadyPending());
    for (int i = 0; i < 15 && page.pendingResultCount() == 0; ++i) editor->timerCallback();
    ASSERT_EQ(page.pendingResultCount(), 1);

    page.resolveNext(true);
    EXPECT_FALSE(editor->isReadyPending());
    EXPECT_TRUE(editor->isReadyDelivered());
    page.clearEvaluations();
    for (int i = 0; i < 40; ++i) editor->timerCallback();
    EXPECT_EQ(readyOffers(), 0);

    // A reload asks again, from attempt 0.
    page.finishPageLoad();
    // The load itself withdraws the confirmation, before any tick runs.
    EXPECT_FALSE(editor->isReadyDelivered());
    editor->timerCallback();
    EXPECT_EQ(readyOffers(), 1);
}

TEST_F(EditorTest, RoutesGoOutBeforeReadyIdentityAndNotesOnlyAfter) {
    event(R"({"type":"setModRoute","slot":5,"source":2,"destination":9})");
    processor->restorePatchIdentity({"p1", "Pad", false});
    editor->timerCallback();
    const auto routes = calls("routesChanged");
    ASSERT_EQ(routes.size(), 1u);
    EXPECT_TRUE(calls("patchIdentity").empty());
    EXPECT_EQ(calls("heldNotes").size(), 0u);
    // The push lists just the route that was set, not a row per slot, so each entry has to name
    // its slot.
    ASSERT_EQ(routes[0].size(), 1);
    EXPECT_EQ(static_cast<int>(routes[0][0]["slot"]), 5);

    deliverReady();  // the payload carried routes and identity: no resend
    editor->timerCallback();
    EXPECT_TRUE(calls("routesChanged").empty());
    EXPECT_TRUE(calls("patchIdentity").empty());
    ASSERT_EQ(calls("heldNotes").size(), 1u);  // the first set after a load, empty
    EXPECT_TRUE(page.evaluations().back().script.endsWith(".heldNotes([]);"));

    // A state restore: routes, then identity, on the same tick.
    page.clearEvaluations();
    event(R"({"type":"setModRoute","slot":6,"source":1,"destination":1})");
    processor->restorePatchIdentity({"p2", "Bass", true});
    editor->timerCallback();
    juce::StringArray order;
    // Cutting at the first bracket drops the arguments and leaves the guard plus the method name,
    // which is why the checks below look at the end of the text.
    for (const auto& script : scriptsWithoutFrames()) order.add(script.upToFirstOccurrenceOf("(", false, false));
    ASSERT_EQ(order.size(), 2);
    EXPECT_TRUE(order[0].endsWith("routesChanged"));
    EXPECT_TRUE(order[1].endsWith("patchIdentity"));
    const juce::var identity = calls("patchIdentity")[0];
    const auto& keys = identity.getDynamicObject()->getProperties();
    ASSERT_EQ(keys.size(), 3);
    EXPECT_EQ(keys.getName(0).toString(), "id");
    EXPECT_EQ(keys.getName(1).toString(), "name");
    EXPECT_EQ(keys.getName(2).toString(), "edited");
    EXPECT_EQ(identity["name"].toString(), "Bass");
    EXPECT_TRUE(static_cast<bool>(identity["edited"]));
}

TEST_F(EditorTest, HeldNotesAreSentOncePerChange) {
    prepare();
    block();
    deliverReady();
    // Lets the empty first set after the load go out now, so that it is not counted below.
    editor->timerCallback();
    page.clearEvaluations();

    // Pressed as 64 then 60 but expected as [60,64]: the set is sent in pitch order. Both land
    // before the next tick, so one message carries them, and the second tick finds nothing new.
    event(R"({"type":"noteOn","note":64})");
    event(R"({"type":"noteOn","note":60})");
    block();
    editor->timerCallback();
    editor->timerCallback();
    juce::StringArray held;
    for (const auto& e : page.evaluations())
        if (e.script.contains(".heldNotes(")) held.add(e.script);
    ASSERT_EQ(held.size(), 1);
    EXPECT_EQ(held[0], "window.orvaneFromHost && window.orvaneFromHost.heldNotes([60,64]);");

    page.clearEvaluations();
    event(R"({"type":"noteOff","note":64})");
    event(R"({"type":"noteOff","note":60})");
    block();
    editor->timerCallback();
    editor->timerCallback();
    // Looks at whatever was sent apart from the periodic frames, so it also shows that releasing
    // notes triggers no other push.
    const juce::StringArray sent = scriptsWithoutFrames();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0], "window.orvaneFromHost && window.orvaneFromHost.heldNotes([]);");
}

TEST_F(EditorTest, PatchLibraryAnswersUseTheGuardedFormWithTheirJsonUnchanged) {
    // Goes out at once, with neither a tick nor a confirmed ready payload.
    editor->emitToPage("patchWritten", R"({"ok":true,"error":null,"id":"a b"})");
    ASSERT_EQ(page.evaluations().size(), 1u);
    EXPECT_EQ(page.evaluations()[0].script,
              "window.orvaneFromHost && window.orvaneFromHost.patchWritten && "
              R"(window.orvaneFromHost.patchWritten({"ok":true,"error":null,"id":"a b"});)");
    EXPECT_FALSE(page.evaluations()[0].wantsResult);
}

TEST(PeriodicFrameGate, AnUnchangedFrameGoesOut26TimesThenWaitsForAChange) {
    PeriodicFrameGate gate;
    // NaN is unequal to itself, so a plain float comparison would see a change each time and admit
    // this frame 100 times instead of 26.
    const std::vector<float> a{1.0f, 2.0f, std::nanf("")}, b{1.0f, 2.5f, 0.0f};
    int sent = 0;
    for (int i = 0; i < 100; ++i) sent += gate.admit(a) ? 1 : 0;
    EXPECT_EQ(sent, 26);
    EXPECT_TRUE(gate.admit(b));  // a change goes at once and restarts the count
    // Starts at 1 for the admission just above, leaving 25 repeats to reach 26.
    sent = 1;
    for (int i = 0; i < 100; ++i) sent += gate.admit(b) ? 1 : 0;
    EXPECT_EQ(sent, 26);
    EXPECT_TRUE(gate.admit(std::vector<float>{1.0f, 2.5f}));  // a different length is a change
    gate.reset();  // a page reload: the same frame goes out afresh
    EXPECT_TRUE(gate.admit(std::vector<float>{1.0f, 2.5f}));
}

TEST(UpdateThreadOwner, JoinsEveryAdoptedThreadWhenItGoes) {
    std::atomic<bool> release{false};
    std::atomic<int> finished{0};
    auto owner = std::make_unique<UpdateThreadOwner>();
    auto doneFirst = std::make_shared<std::atomic<bool>>(false);
    owner->adopt(std::thread([&, doneFirst] {
                     finished.fetch_add(1);
                     // Set as the thread's last act: the flag tells the owner that joining will
                     // not hold it up.
                     doneFirst->store(true);
                 }),
                 doneFirst);
    while (!doneFirst->load()) std::this_thread::yield();
    // A slow one, still running when the owner goes.
    owner->adopt(std::thread([&] {
                     while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                     finished.fetch_add(1);
                 }),
                 std::make_shared<std::atomic<bool>>(false));
    // Only the second adoption ran in between, so it is adopting that clears out finished threads.
    EXPECT_EQ(owner->size(), 1u) << "the finished thread was reaped";
    // The release has to come from another thread, because this one is blocked inside the owner's
    // destruction until the slow thread ends.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        release.store(true);
    });
    owner.reset();  // blocks until the slow one has ended
    // The slow thread's flag is never set, so a count of 2 here means the owner waited for the
    // thread itself and not for its flag.
    EXPECT_EQ(finished.load(), 2);
    releaser.join();
}

}  // namespace editor_pushes_test
