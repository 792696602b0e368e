// The editor's window as a VST3 host sees it: the framework's VST3 wrapper around the
// processor, compiled into this program as into the plug-in's module, driven by a host that
// answers as Ardour 7 (Debian 12's VST3 host) does, in a real window on the display server.
//
// That host puts the view in a window part under a toolbar (34 pixels here), and:
// - opens its window at the size the view had before it was attached, toolbar included (so
//   its window part is 34 pixels short of it), or at the size a reopened project left it at;
// - answers a resize the view asks for while it is being attached without resizing the
//   window (the toolkit lays the window out afterwards);
// - takes the view's size after attaching it as the least its window part may have (the
//   toolkit's size request), the window kept at least that large whatever it is asked;
// - lays the window out and tells the view its window part's size either before or after
//   the plug-in's own pending messages run (both happen, in either order, in the host);
// - on a resize the view asks for, resizes its window to the view's size plus the toolbar,
//   tells the view the size it asked for at once, and the window part's size once the
//   toolkit has laid the window out (when the view's size differs from it);
// - tells the view the window part's size when the player resizes the window;
// - when the player closes its window, only hides it for as long as the session is open: the
//   view stays attached and the editor open, and opening it again shows the same window at
//   the size it had, laid out again (the view told its size only where that differs);
// - runs the plug-in's file descriptors (and timers) in its own event loop.
// What the host is given and asked is recorded: the size at attachment, the limits, and each
// size a console scale asks for (70 %, 80 %, 200 %, 100 %), the largest held to the screen
// less the host's toolbar.
#include "host_run_loop.h"
#include "host_window.h"
#include "real_editor_fixture.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <optional>
#include <sstream>
#include <vector>

using namespace Steinberg;

// The wrapper's entry points, compiled into this program.
extern "C" IPluginFactory* PLUGIN_API GetPluginFactory();
extern "C" bool ModuleEntry(void*);
extern "C" bool ModuleExit();

namespace realeditor {

std::ostream& operator<<(std::ostream& out, const PixelSize& s) { return out << s.width << " x " << s.height; }

}  // namespace realeditor

namespace plugin_host_test {

namespace {

using realeditor::HostWindow;
using realeditor::PixelSize;

constexpr int kToolbarHeight = 34;

PixelSize sizeOf(const ViewRect& r) { return { r.right - r.left, r.bottom - r.top }; }

class TestHostApplication : public Vst::IHostApplication {
public:
    tresult PLUGIN_API getName(Vst::String128 name) override
    {
        const char* text = "Orvane test host";
        for (size_t i = 0; i <= std::strlen(text); ++i)
            name[i] = static_cast<Vst::TChar>(text[i]);
        return kResultOk;
    }
    tresult PLUGIN_API createInstance(TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        return kResultFalse;
    }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, Vst::IHostApplication_iid) || FUnknownPrivate::iidEqual(iid, FUnknown_iid)) {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

// The host's side of the view: its frame and run loop, and the window it keeps.
// Which runs first once the view is attached: the host's layout of its window, or the
// plug-in's pending messages.
enum class FirstAfterAttaching { hostsLayout, pluginsMessages };

class ArdourLikeHost : public IPlugFrame {
public:
    // A window of `window` in all, its toolbar included.
    explicit ArdourLikeHost(PixelSize window)
        : window_(kToolbarHeight, contentOf(window)), requested_(contentOf(window)) {}

    HostWindow& window() { return window_; }
    // Every size the view asked for, in order.
    const std::vector<PixelSize>& asked() const { return asked_; }
    PixelSize floor() const { return floor_; }

    void attach(IPlugView& view, FirstAfterAttaching first)
    {
        view_ = &view;
        view.setFrame(this);
        attaching_ = true;
        ASSERT_EQ(view.attached(window_.viewParent(), kPlatformTypeX11EmbedWindowID), kResultTrue);
        attaching_ = false;
        // The toolkit's size request of the window part, from here on.
        ViewRect r;
        ASSERT_EQ(view.getSize(&r), kResultTrue);
        floor_ = sizeOf(r);
        if (first == FirstAfterAttaching::hostsLayout) {
            layOut();
            return;
        }
        // The plug-in's messages until the view has asked for a size (or the step's time).
        const size_t before = asked_.size();
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + realeditor::kStepTimeoutMs;
        while (asked_.size() == before && juce::Time::getMillisecondCounterHiRes() < deadline)
            loop_.step(20);
        layoutPending_ = true;
    }

    void detach()
    {
        if (view_ == nullptr)
            return;
        view_->removed();
        view_->setFrame(nullptr);
        view_ = nullptr;
    }

    // The player drags the window's corner until its view part is `content`.
    void drag(PixelSize content)
    {
        requested_ = content;
        layoutPending_ = true;
    }

    // The player closes the window (hidden, the view kept attached), and opens it again.
    void closeWindow() { window_.hide(); }
    void openWindowAgain()
    {
        window_.show();
        requested_ = window_.contentSize();
        layoutPending_ = true;
    }

    // Runs the host's event loop until `done`, or false after `timeoutMs`.
    bool runUntil(const std::function<bool()>& done, int timeoutMs)
    {
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
        while (!done()) {
            if (juce::Time::getMillisecondCounterHiRes() >= deadline)
                return false;
            step(20);
        }
        return true;
    }

    // IPlugFrame: the window follows the view (the toolkit keeps it at its size request at
    // least), and the view is told the size it asked for at once.
    tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* r) override
    {
        if (view == nullptr || r == nullptr)
            return kInvalidArgument;
        if (attaching_)
            return view->onSize(r);
        asked_.push_back(sizeOf(*r));
        requested_ = sizeOf(*r);
        layoutPending_ = true;
        return view->onSize(r);
    }

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, IPlugFrame_iid) || FUnknownPrivate::iidEqual(iid, FUnknown_iid)) {
            *obj = static_cast<IPlugFrame*>(this);
            return kResultOk;
        }
        if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop_iid))
            return loop_.queryInterface(iid, obj);
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

private:
    static PixelSize contentOf(PixelSize window) { return { window.width, window.height - kToolbarHeight }; }

    // The toolkit lays the window out: its view part gets the size asked for, or its size
    // request where that is larger, and the view is told when its size differs.
    void layOut()
    {
        const PixelSize content{ std::max(floor_.width, requested_.width), std::max(floor_.height, requested_.height) };
        window_.setContentSize(content);
        ViewRect r;
        if (view_ != nullptr && view_->getSize(&r) == kResultTrue && !(sizeOf(r) == content)
            && view_->canResize() == kResultTrue) {
            ViewRect allocation{ 0, 0, content.width, content.height };
            view_->onSize(&allocation);
        }
    }

    void step(int maxWaitMs)
    {
        if (layoutPending_) {
            layoutPending_ = false;
            layOut();
        }
        loop_.step(maxWaitMs);
    }

    HostWindow window_;
    IPlugView* view_ = nullptr;
    PixelSize floor_{};
    PixelSize requested_{};
    bool layoutPending_ = false;
    bool attaching_ = false;
    std::vector<PixelSize> asked_;
    realeditor::HostRunLoop loop_;
};

template <typename Interface>
Interface* query(FUnknown* object, const TUID iid)
{
    void* obj = nullptr;
    if (object == nullptr || object->queryInterface(iid, &obj) != kResultOk)
        return nullptr;
    return static_cast<Interface*>(obj);
}

// The plug-in as the host holds it: the module entered, the audio module and its edit
// controller made and connected. One for the whole program, as a host keeps a plug-in while
// it opens and closes its editor. The wrapper here shares the framework with the test program,
// whose own initialisation keeps the message manager for the whole run: the plug-in's message
// thread, going with the wrapper's last object, tells that message manager to quit for good,
// and a later object would wait for its lock forever. (A module a host loads has a framework
// of its own, whose message manager goes with the last object and is made anew with the next:
// orvane_host_calls_check makes and releases instances through the built bundle.)
struct HeldPlugin {
    TestHostApplication hostApplication;
    IPluginFactory* factory = nullptr;
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    // Why it could not be made; empty when it was.
    std::string problem;

    // Empty when it is made; a reason when it could not be.
    std::string make()
    {
        if (!ModuleEntry(nullptr))
            return "ModuleEntry failed";
        factory = GetPluginFactory();
        if (factory == nullptr)
            return "no factory";
        TUID componentClass{};
        bool found = false;
        for (int32 i = 0; i < factory->countClasses() && !found; ++i) {
            PClassInfo info;
            if (factory->getClassInfo(i, &info) == kResultOk && std::strcmp(info.category, kVstAudioEffectClass) == 0) {
                std::memcpy(componentClass, info.cid, sizeof(TUID));
                found = true;
            }
        }
        void* obj = nullptr;
        if (!found || factory->createInstance(componentClass, Vst::IComponent_iid, &obj) != kResultOk)
            return "no audio module";
        component = static_cast<Vst::IComponent*>(obj);
        TUID controllerClass{};
        if (component->initialize(&hostApplication) != kResultOk || component->getControllerClassId(controllerClass) != kResultOk
            || factory->createInstance(controllerClass, Vst::IEditController_iid, &obj) != kResultOk)
            return "no edit controller";
        controller = static_cast<Vst::IEditController*>(obj);
        if (controller->initialize(&hostApplication) != kResultOk)
            return "the edit controller did not initialise";
        componentPoint = query<Vst::IConnectionPoint>(component, Vst::IConnectionPoint_iid);
        controllerPoint = query<Vst::IConnectionPoint>(controller, Vst::IConnectionPoint_iid);
        if (componentPoint == nullptr || controllerPoint == nullptr)
            return "no connection points";
        componentPoint->connect(controllerPoint);
        controllerPoint->connect(componentPoint);
        return {};
    }

    ~HeldPlugin()
    {
        if (componentPoint != nullptr && controllerPoint != nullptr) {
            componentPoint->disconnect(controllerPoint);
            controllerPoint->disconnect(componentPoint);
        }
        for (FUnknown* point : { static_cast<FUnknown*>(componentPoint), static_cast<FUnknown*>(controllerPoint) })
            if (point != nullptr)
                point->release();
        if (controller != nullptr) {
            controller->terminate();
            controller->release();
        }
        if (component != nullptr) {
            component->terminate();
            component->release();
        }
        if (factory != nullptr) {
            factory->release();
            ModuleExit();
        }
    }
};

class EditorInAHost : public ::testing::Test {
protected:
    static void TearDownTestSuite() { plugin_.reset(); }

    void SetUp() override
    {
        const auto& display = orvane::TestDisplay::get();
        ASSERT_TRUE(display.isAvailable()) << display.getProblem();
        ::setenv("XDG_DATA_HOME", scratch_.get().getChildFile("data").getFullPathName().toRawUTF8(), 1);
        ::setenv("ORVANE_PATCH_DIR", scratch_.get().getChildFile("patches").getFullPathName().toRawUTF8(), 1);
        if (plugin_ == nullptr) {
            plugin_ = std::make_unique<HeldPlugin>();
            plugin_->problem = plugin_->make();
        }
        ASSERT_TRUE(plugin_->problem.empty()) << plugin_->problem;
    }

    void TearDown() override
    {
        closeEditor();
        ::unsetenv("XDG_DATA_HOME");
        ::unsetenv("ORVANE_PATCH_DIR");
    }

    // The host opens the editor: a new view, a window of `window` in all (the view's size
    // before attaching when none is given, as a host opens it the first time), and the view
    // attached, the host's layout or the plug-in's messages running first.
    void openEditor(std::optional<PixelSize> window = std::nullopt,
                    FirstAfterAttaching first = FirstAfterAttaching::hostsLayout)
    {
        view_ = plugin_->controller->createView(Vst::ViewType::kEditor);
        ASSERT_NE(view_, nullptr);
        ViewRect r;
        ASSERT_EQ(view_->getSize(&r), kResultTrue);
        sizeBeforeAttaching_ = sizeOf(r);
        host_ = std::make_unique<ArdourLikeHost>(window.value_or(sizeBeforeAttaching_));
        ASSERT_TRUE(host_->window().isOpen());
        host_->attach(*view_, first);
    }

    void closeEditor()
    {
        if (host_ != nullptr)
            host_->detach();
        if (view_ != nullptr)
            view_->release();
        view_ = nullptr;
        host_.reset();
    }

    // The editor the view shows, found among the framework's windows.
    OrvaneAudioProcessorEditor* editor() const
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = desktop.getComponent(i))
                for (auto* child : window->getChildren())
                    if (auto* found = dynamic_cast<OrvaneAudioProcessorEditor*>(child))
                        return found;
        return nullptr;
    }

    PixelSize viewSize() const
    {
        ViewRect r;
        return view_->getSize(&r) == kResultTrue ? sizeOf(r) : PixelSize{};
    }

    // A script's value in the page, the host's loop running meanwhile.
    std::optional<juce::var> evaluate(const juce::String& script)
    {
        auto* shown = editor();
        if (shown == nullptr || shown->getWebView() == nullptr)
            return std::nullopt;
        auto answer = std::make_shared<std::optional<orvane::EvaluationResult>>();
        shown->getWebView()->evaluateJavascript(script, [answer](orvane::EvaluationResult r) { *answer = r; });
        if (!host_->runUntil([&] { return answer->has_value(); }, realeditor::kStepTimeoutMs) || (*answer)->getResult() == nullptr) {
            ADD_FAILURE() << "no value from the page for: " << script;
            return std::nullopt;
        }
        return *(*answer)->getResult();
    }

    // The host's window part, the view, and the page's viewport are all `want`.
    bool showsAt(PixelSize want)
    {
        if (!(host_->window().contentSize() == want && viewSize() == want))
            return false;
        const auto viewport = evaluate("JSON.stringify([innerWidth, innerHeight]);");
        return viewport.has_value()
               && viewport->toString() == "[" + juce::String(want.width) + "," + juce::String(want.height) + "]";
    }

    // Waits (the host's loop running) until the window shows `want` everywhere; false, with
    // what was seen, after the step's time.
    ::testing::AssertionResult waitUntilShownAt(PixelSize want)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + realeditor::kStepTimeoutMs;
        while (juce::Time::getMillisecondCounter() < deadline) {
            if (showsAt(want))
                return ::testing::AssertionSuccess();
            host_->runUntil([] { return false; }, 50);
        }
        std::ostringstream seen;
        seen << "wanted " << want << "; the host's window part is " << host_->window().contentSize() << ", the view "
             << viewSize() << ", the host's size request " << host_->floor();
        return ::testing::AssertionFailure() << seen.str();
    }

    std::string askedSince(size_t first) const
    {
        std::ostringstream text;
        for (size_t i = first; i < host_->asked().size(); ++i)
            text << (i > first ? ", " : "") << host_->asked()[i];
        return text.str();
    }

    static inline std::unique_ptr<HeldPlugin> plugin_;
    orvane::ScratchFolder scratch_{ "orvane-editor-in-a-host" };
    IPlugView* view_ = nullptr;
    PixelSize sizeBeforeAttaching_{};
    std::unique_ptr<ArdourLikeHost> host_;
};

// Attached at the editor's minimum, the host's window can then be made as small as the
// editor allows; the editor then asks for its usual size. The view answers the host's size
// checks with the editor's limits.
TEST_F(EditorInAHost, IsAttachedAtItsMinimumAndTheHostsWindowFollowsThePlayersDrag)
{
    ASSERT_NO_FATAL_FAILURE(openEditor());
    std::cout << "[ host     ] before attaching: " << sizeBeforeAttaching_ << "; the host's size request: "
              << host_->floor() << "; asked since: " << askedSince(0) << std::endl;
    EXPECT_EQ(host_->floor(), (PixelSize{ 900, 640 })) << "the host's smallest window part";
    EXPECT_TRUE(waitUntilShownAt({ 1360, 860 }));
    EXPECT_EQ(host_->window().outerSize(), (PixelSize{ 1360, 860 + kToolbarHeight }));

    struct Check {
        PixelSize asked, answer;
    };
    for (const Check& check : { Check{ { 700, 450 }, { 900, 640 } }, Check{ { 3000, 2000 }, { 2400, 1600 } },
                                Check{ { 1000, 2000 }, { 1000, 1600 } }, Check{ { 1100, 700 }, { 1100, 700 } } }) {
        ViewRect r{ 0, 0, check.asked.width, check.asked.height };
        ASSERT_EQ(view_->checkSizeConstraint(&r), kResultTrue);
        EXPECT_EQ(sizeOf(r), check.answer) << "checked " << check.asked;
    }
    EXPECT_EQ(view_->canResize(), kResultTrue);

    struct Drag {
        PixelSize to, shown;
    };
    for (const Drag& drag : { Drag{ { 900, 640 }, { 900, 640 } }, Drag{ { 700, 500 }, { 900, 640 } },
                              Drag{ { 1500, 900 }, { 1500, 900 } } }) {
        SCOPED_TRACE(::testing::Message() << "dragged to " << drag.to);
        host_->drag(drag.to);
        EXPECT_TRUE(waitUntilShownAt(drag.shown));
    }
}

// Each console scale the player picks sizes the host's window to the scale's window (the
// console's own size at that scale); 200 % asks for more than the screen holds, and gets the
// screen less the host's toolbar.
TEST_F(EditorInAHost, EachScaleSizesTheHostsWindowWithinTheScreen)
{
    ASSERT_NO_FATAL_FAILURE(openEditor());
    ASSERT_TRUE(host_->runUntil([&] { return editor() != nullptr && editor()->isReadyDelivered(); }, realeditor::kPageTimeoutMs))
        << "no confirmed ready payload";
    ASSERT_TRUE(evaluate(realeditor::kLoadApp).has_value());
    ASSERT_TRUE(host_->runUntil([&] {
        const auto state = evaluate(realeditor::kAppState);
        return state.has_value() && state->isBool() && static_cast<bool>(*state);
    }, realeditor::kStepTimeoutMs));
    ASSERT_TRUE(waitUntilShownAt({ 1360, 860 }));

    const auto screen = HostWindow::screenSize();
    const PixelSize room{ std::clamp(std::min(2720, screen.width), 900, 2400),
                          std::clamp(std::min(1720, screen.height - kToolbarHeight), 640, 1600) };
    struct Scale {
        const char* name;
        double factor;
        PixelSize shown;
    };
    for (const Scale& scale : { Scale{ "70 %", 0.7, { 952, 640 } }, Scale{ "80 %", 0.8, { 1088, 688 } },
                                Scale{ "200 %", 2.0, room }, Scale{ "100 %", 1.0, { 1360, 860 } } }) {
        SCOPED_TRACE(scale.name);
        const size_t first = host_->asked().size();
        ASSERT_TRUE(evaluate("window.__realEditorCheck.app.setUiScale(" + juce::String(scale.factor) + "); true;").has_value());
        const bool shown = static_cast<bool>(waitUntilShownAt(scale.shown));
        std::cout << "[ host     ] " << scale.name << " on a " << screen << " screen: asked " << askedSince(first)
                  << "; the host's window " << host_->window().outerSize() << std::endl;
        EXPECT_TRUE(shown) << "the window part is " << host_->window().contentSize() << ", not " << scale.shown;
        ASSERT_FALSE(host_->asked().size() == first) << "the view asked the host for nothing";
        EXPECT_EQ(host_->asked().back(), scale.shown);
    }
}

// The editor opens at 1360 x 860 every time, whatever window the host opened it in and
// whichever of the host's layout and the plug-in's messages runs first: in the window a host
// opens the first time (the view's size with the toolbar in it, 34 pixels short) and in the
// larger one a reopened project left it at, where the host's window has room to spare around
// the editor at its minimum that is no furniture of the host's.
TEST_F(EditorInAHost, OpensAtItsDefaultSizeWhateverWindowTheHostOpenedItIn)
{
    struct Opening {
        const char* name;
        std::optional<PixelSize> window;
        FirstAfterAttaching first;
    };
    const PixelSize leftAt{ 1500, 930 };
    for (const Opening& opening : { Opening{ "first opened, the host's layout first", std::nullopt, FirstAfterAttaching::hostsLayout },
                                    Opening{ "first opened, the plug-in's messages first", std::nullopt, FirstAfterAttaching::pluginsMessages },
                                    Opening{ "reopened at 1500 x 930, the host's layout first", leftAt, FirstAfterAttaching::hostsLayout },
                                    Opening{ "reopened at 1500 x 930, the plug-in's messages first", leftAt, FirstAfterAttaching::pluginsMessages } }) {
        SCOPED_TRACE(opening.name);
        ASSERT_NO_FATAL_FAILURE(openEditor(opening.window, opening.first));
        const bool shown = static_cast<bool>(waitUntilShownAt({ 1360, 860 }));
        std::cout << "[ host     ] " << opening.name << ": asked " << askedSince(0) << "; the host's window "
                  << host_->window().outerSize() << std::endl;
        EXPECT_TRUE(shown) << "the window part is " << host_->window().contentSize() << ", the view " << viewSize();
        EXPECT_EQ(host_->window().outerSize(), (PixelSize{ 1360, 860 + kToolbarHeight }));
        closeEditor();
    }
}

// Ardour keeps a plug-in's window until the session is closed: closing it only hides it, and
// opening the editor again shows the same window with the same editor in it, as the player
// left it (a window made 1000 x 700, the editor 1000 x 666 under the toolbar). The editor was
// never closed, and does not take its default size back there (the player's size stands); a
// view the host makes anew (the session opened again, the window left at 1000 x 700) opens at
// 1360 x 860. The README says both, with these sizes.
TEST_F(EditorInAHost, ShowsTheEditorAgainAsThePlayerLeftItWhenTheHostOnlyHidItsWindow)
{
    ASSERT_NO_FATAL_FAILURE(openEditor());
    ASSERT_TRUE(host_->runUntil([&] { return editor() != nullptr && editor()->isReadyDelivered(); }, realeditor::kPageTimeoutMs))
        << "no confirmed ready payload";
    ASSERT_TRUE(waitUntilShownAt({ 1360, 860 }));
    const PixelSize window{ 1000, 700 };
    const PixelSize left{ window.width, window.height - kToolbarHeight };
    host_->drag(left);
    ASSERT_TRUE(waitUntilShownAt(left));
    auto* const shown = editor();

    host_->closeWindow();
    ASSERT_FALSE(host_->window().isShown());
    host_->openWindowAgain();
    ASSERT_TRUE(host_->window().isShown());
    // Whatever the editor does on being shown again it has done once the page has answered
    // a script after the host's layout (the page's viewport follows the editor).
    ASSERT_TRUE(evaluate("true;").has_value());
    EXPECT_EQ(editor(), shown) << "the same editor";
    EXPECT_TRUE(waitUntilShownAt(left));
    EXPECT_EQ(host_->window().outerSize(), window);
    std::cout << "[ host     ] shown again: the host's window " << host_->window().outerSize() << ", the view " << viewSize()
              << std::endl;

    closeEditor();
    ASSERT_NO_FATAL_FAILURE(openEditor(window));
    EXPECT_TRUE(waitUntilShownAt({ 1360, 860 }));
    std::cout << "[ host     ] opened anew in a window left at " << window << ": the view " << viewSize() << std::endl;

    const auto readme = juce::File(ORVANE_README_FILE).loadFileAsString();
    const auto words = [](const juce::String& text) { return juce::StringArray::fromTokens(text, " \n", "").joinIntoString(" "); };
    const auto said = words(readme);
    EXPECT_TRUE(said.contains("The editor opens at 1360 x 860 each time your host opens it")) << "README";
    EXPECT_TRUE(said.contains("shows it again as you left it: Ardour does so until the session is closed (a plug-in window you made "
                              + juce::String(window.width) + " x " + juce::String(window.height) + " comes back at "
                              + juce::String(window.width) + " x " + juce::String(window.height) + ", the editor "
                              + juce::String(left.width) + " x " + juce::String(left.height) + " under Ardour's toolbar)"))
        << "README";
}

}  // namespace

}  // namespace plugin_host_test
