// What the real window shows while the editor starts: from the editor's first frame until its
// console is on screen, every frame the display shows in the editor's place is either the
// chosen theme's page background, plain, or the console as it stays once built. A frame of
// any other colour (the framework's black, the toolkit's off-white, the web view's white
// before its first paint) or of another layout (the page's empty shell before the console was
// built into it) that stays on the screen for a display refresh is a flash the player sees
// (flashesSeen says how a frame is judged).
//
// The theme is the page's preference in the web view's local storage: a first run follows
// the system's preference (light under a bare display server), later starts the stored
// choice. Each start here is a new editor after the previous one was closed, as a host
// closes and opens it; the last one also replaces the processor first, as the Standalone
// program's "Reset to default state" does.
#include "real_editor_fixture.h"

#include <iostream>
#include <map>
#include <memory>

namespace first_paint_test {

using namespace realeditor;
using orvane::pumpMessagesUntil;

namespace {

// The page's background per theme: the body's gradient runs between these two layers.
struct ThemeBackground {
    const char* theme;
    juce::Colour top, bottom;
};
const ThemeBackground kDark{ "dark", juce::Colour(0xff0c1219), juce::Colour(0xff080c11) };
const ThemeBackground kLight{ "light", juce::Colour(0xfff7fafb), juce::Colour(0xffeef3f5) };

// A colour on the gradient between the two layers, give or take a step of rounding (the
// toolkit's off-white, #f6f5f4, lies near the light theme's colours but off its gradient).
bool isBackground(juce::Colour c, const ThemeBackground& bg)
{
    const float d[3] = { static_cast<float>(bg.top.getRed() - bg.bottom.getRed()),
                         static_cast<float>(bg.top.getGreen() - bg.bottom.getGreen()),
                         static_cast<float>(bg.top.getBlue() - bg.bottom.getBlue()) };
    const float v[3] = { static_cast<float>(c.getRed() - bg.bottom.getRed()),
                         static_cast<float>(c.getGreen() - bg.bottom.getGreen()),
                         static_cast<float>(c.getBlue() - bg.bottom.getBlue()) };
    const float t = juce::jlimit(0.0f, 1.0f, (v[0] * d[0] + v[1] * d[1] + v[2] * d[2]) / (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
    float distance = 0.0f;
    for (int i = 0; i < 3; ++i)
        distance += (v[i] - t * d[i]) * (v[i] - t * d[i]);
    return distance <= 2.5f * 2.5f;
}

bool isSameColour(juce::Colour a, juce::Colour b)
{
    return std::abs(a.getRed() - b.getRed()) <= 2 && std::abs(a.getGreen() - b.getGreen()) <= 2
           && std::abs(a.getBlue() - b.getBlue()) <= 2;
}

// What the window shows where no editor has drawn: a colour neither theme has.
const juce::Colour kNothingDrawn(0xffff00ff);

// The points each frame samples over the editor's place.
constexpr int kColumns = 40, kRows = 26;

struct Frame {
    juce::uint32 ms;                  // since the editor's creation
    std::vector<juce::Colour> colours;
    bool consolePainted;              // the page had built and painted its console before it
};

// One frame the display showed, over the consecutive samples that caught it: its kind, how
// many of the sampled points are wrong in it (neither the background nor the console as it
// stays; at most, over its samples) out of how many, when it was first caught, and how often.
struct Shown {
    juce::String kind;
    int wrongPoints, points;
    juce::uint32 first;
    int captures;
};

// A display shows a frame for a refresh (60 Hz) when it is on the screen as the refresh
// begins; one that is gone sooner may never be shown.
constexpr juce::uint32 kRefreshMs = 16;

// The wrong frames a player sees: each
// - wrong over a patch of the window (1 % of the points at least): a flash of a wrong colour
//   or of another layout covers a good part of it, while a detail of the console that comes
//   a little after the rest (a point or two) is the console being built, which a loaded
//   machine only slows down;
// - held on the screen for a refresh at least, from its first sample to the first sample of
//   the next frame (`end`, the recording's end, for the last);
// - and caught by two samples at least, so that it stayed while time passed: a frame caught
//   once, between two requests of a window's repaint that the display server had not both
//   carried out yet, lasts as long as the server takes for the second, however late a loaded
//   machine takes the next sample.
std::vector<Shown> flashesSeen(const std::vector<Shown>& shown, juce::uint32 end)
{
    std::vector<Shown> seen;
    for (size_t i = 0; i < shown.size(); ++i) {
        const auto& s = shown[i];
        const juce::uint32 gone = i + 1 < shown.size() ? shown[i + 1].first : end;
        if (s.wrongPoints * 100 >= s.points && s.wrongPoints > 0 && s.captures >= 2 && gone - s.first >= kRefreshMs)
            seen.push_back(s);
    }
    return seen;
}

TEST(FirstPaintJudgement, AWrongFrameCountsWhenItCoversAPatchForARefresh)
{
    // kind, wrong points of 1040, first sample (ms), samples
    const auto frame = [](const char* kind, int wrong, juce::uint32 first, int captures) {
        return Shown{ kind, wrong, 1040, first, captures };
    };
    struct Case {
        const char* what;
        std::vector<Shown> shown;
        size_t flashes;
    };
    const Case cases[] = {
        { "background, then the console", { frame("background", 0, 0, 9), frame("console", 0, 44, 90) }, 0 },
        { "a frame caught half drawn once, the background 2 ms later",
          { frame("other #ff00ff", 480, 0, 1), frame("background", 0, 2, 9), frame("console", 0, 44, 90) }, 0 },
        { "a frame caught once on a loaded machine, the next sample 60 ms later",
          { frame("other #000000", 1040, 0, 1), frame("background", 0, 60, 3), frame("console", 0, 94, 90) }, 0 },
        { "a wrong frame caught twice but gone within a refresh",
          { frame("other #000000", 1040, 0, 2), frame("background", 0, 9, 9), frame("console", 0, 44, 90) }, 0 },
        { "a detail of the console coming 1.5 s after the rest on a loaded machine",
          { frame("background", 0, 0, 9), frame("other #d0d8de", 1, 44, 40), frame("console", 0, 1544, 90) }, 0 },
        { "a black frame held for a refresh",
          { frame("other #000000", 1040, 0, 5), frame("background", 0, 17, 9), frame("console", 0, 44, 90) }, 1 },
        { "the page's empty shell held before the console",
          { frame("background", 0, 0, 9), frame("other #1a2330", 700, 40, 20), frame("console", 0, 240, 90) }, 1 },
        { "a wrong frame held to the end", { frame("background", 0, 0, 9), frame("other #ffffff", 1040, 44, 90) }, 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(flashesSeen(c.shown, 600).size(), c.flashes) << c.what;
}

// The window behind the editor, painting the colour that means "nothing drawn yet".
class Backdrop : public juce::Component {
public:
    Backdrop() { setOpaque(true); }
    void paint(juce::Graphics& g) override { g.fillAll(kNothingDrawn); }
};

class FirstPaint : public RealEditor {
protected:
    void SetUp() override
    {
        RealEditor::SetUp();
        if (HasFatalFailure())
            return;
        backdrop_.setBounds(window_.getLocalBounds());
        window_.addAndMakeVisible(backdrop_);
        backdrop_.toBack();
    }

    // Closes the editor as a host does (its helper goes with it, writing the web view's
    // storage out), and waits until the window shows that nothing is drawn there.
    void closeEditor()
    {
        window_.removeChildComponent(editor_);
        editorOwner_.reset();
        editor_ = nullptr;
        ASSERT_TRUE(pumpMessagesUntil([&] {
            const auto colours = frame();
            return !colours.empty()
                   && std::all_of(colours.begin(), colours.end(), [](juce::Colour c) { return isSameColour(c, kNothingDrawn); });
        }, kStepTimeoutMs)) << "the closed editor's picture stayed on the screen";
    }

    std::vector<juce::Colour> frame() const
    {
        return orvane::sampleScreenGrid(window_.getScreenBounds(), kColumns, kRows);
    }

    // Opens a new editor (after replacing the processor when `newProcessor`) and records
    // the frames the display shows from then until the page has built and painted its
    // console, and for half a second after, so that the last frames show the console as it
    // stays. Frames before the editor's first paint are left out.
    std::vector<Frame> openAndRecord(bool newProcessor)
    {
        if (newProcessor) {
            processor_ = std::make_unique<OrvaneAudioProcessor>();
            processor_->setRateAndBufferSizeDetails(48000.0, 512);
            processor_->prepareToPlay(48000.0, 512);
        }
        std::vector<Frame> frames;
        struct Poll {
            bool painted = false, asking = false;
        };
        const auto poll = std::make_shared<Poll>();
        const auto start = juce::Time::getMillisecondCounter();
        const auto record = [&] {
            auto colours = frame();
            const bool drawn = !std::all_of(colours.begin(), colours.end(),
                                            [](juce::Colour c) { return isSameColour(c, kNothingDrawn); });
            if (!colours.empty() && (drawn || !frames.empty()))
                frames.push_back({ juce::Time::getMillisecondCounter() - start, std::move(colours), poll->painted });
        };
        editorOwner_.reset(processor_->createEditor());
        editor_ = dynamic_cast<OrvaneAudioProcessorEditor*>(editorOwner_.get());
        window_.addAndMakeVisible(*editor_);

        pumpMessagesUntil([&] {
            record();
            return editor_->isReadyDelivered();
        }, kPageTimeoutMs);
        EXPECT_TRUE(editor_->isReadyDelivered()) << "no confirmed ready payload";
        if (!editor_->isReadyDelivered())
            return frames;
        if (!evaluate(kLoadApp).has_value()
            || !evaluate("(function(){ const wait = () => { const c = window.__realEditorCheck;"
                         "  if (c.app && c.app.consoleModules().length > 0)"
                         "    requestAnimationFrame(() => requestAnimationFrame(() => { c.painted = true; }));"
                         "  else setTimeout(wait, 5); }; wait(); return true; })();")
                    .has_value())
            return frames;
        for (auto until = juce::Time::getMillisecondCounter() + kStepTimeoutMs; juce::Time::getMillisecondCounter() < until;) {
            record();
            if (poll->painted) {
                until = std::min(until, juce::Time::getMillisecondCounter() + 500);
            } else if (!poll->asking) {
                poll->asking = true;
                editor_->getWebView()->evaluateJavascript("window.__realEditorCheck.painted === true;",
                                                          [poll](orvane::EvaluationResult result) {
                                                              poll->asking = false;
                                                              if (const auto* value = result.getResult())
                                                                  poll->painted = static_cast<bool>(*value);
                                                          });
            }
            pumpMessagesUntil([] { return false; }, 2);
        }
        EXPECT_TRUE(poll->painted) << "the console was never painted";
        return frames;
    }

    // Every frame of the start that a player sees is the theme's background or the console as
    // it stays (the last frame, at the points that hold still once it is painted); the console
    // shows at the end. Prints the sequence: each run of frames of one kind, with its first
    // frame's time and its commonest colour besides the background.
    void expectOnlyBackgroundThenConsole(const std::vector<Frame>& frames, const ThemeBackground& bg)
    {
        ASSERT_FALSE(frames.empty()) << "the editor never drew";
        const auto& last = frames.back().colours;
        std::vector<bool> still(last.size(), true);
        for (const auto& f : frames)
            if (f.consolePainted)
                for (size_t i = 0; i < last.size(); ++i)
                    still[i] = still[i] && isSameColour(f.colours[i], last[i]);

        std::vector<Shown> shown;
        for (const auto& f : frames) {
            int background = 0;
            std::map<juce::uint32, int> others;
            for (size_t i = 0; i < f.colours.size(); ++i) {
                if (isBackground(f.colours[i], bg))
                    ++background;
                else if (still[i] && !isSameColour(f.colours[i], last[i]))
                    ++others[f.colours[i].getARGB()];
            }
            const bool plain = background == static_cast<int>(f.colours.size());
            const bool final = others.empty() && !plain;
            juce::String commonest;
            int most = 0;
            for (const auto& [argb, n] : others)
                if (n > most) {
                    most = n;
                    commonest = "#" + juce::Colour(argb).toDisplayString(false).toLowerCase();
                }
            const juce::String kind = plain ? "background" : final ? "console" : "other " + commonest;
            if (shown.empty() || shown.back().kind != kind) {
                std::cout << "[ frames   ] " << bg.theme << ": from " << f.ms << " ms, " << kind
                          << (others.empty() ? juce::String() : " (" + juce::String(most) + " of "
                                                                    + juce::String(f.colours.size()) + " points)")
                          << std::endl;
                shown.push_back({ kind, 0, static_cast<int>(f.colours.size()), f.ms, 0 });
            }
            int wrongPoints = 0;
            for (const auto& [argb, n] : others)
                wrongPoints += n;
            shown.back().wrongPoints = std::max(shown.back().wrongPoints, wrongPoints);
            ++shown.back().captures;
        }
        juce::StringArray wrong;
        for (const auto& flash : flashesSeen(shown, frames.back().ms))
            wrong.addIfNotAlreadyThere(flash.kind);
        EXPECT_TRUE(wrong.isEmpty()) << "frames of other colours or layouts held on the screen: " << wrong.joinIntoString(", ");
        EXPECT_FALSE(std::all_of(last.begin(), last.end(), [&](juce::Colour c) { return isBackground(c, bg); }))
            << "the console never showed";
    }

    // Chooses the theme as the player does, with the console's theme button.
    void chooseTheme(const ThemeBackground& bg)
    {
        const auto chosen = pollPage(
            "(function(){ if (document.documentElement.dataset.theme !== '" + juce::String(bg.theme) + "')"
            "  document.getElementById('theme-toggle').click();"
            "  return document.documentElement.dataset.theme; })();",
            [&](const juce::var& v) { return v.toString() == bg.theme; });
        ASSERT_TRUE(chosen.has_value());
    }

    Backdrop backdrop_;
};

TEST_F(FirstPaint, EachStartShowsOnlyTheThemesBackgroundUntilTheConsole)
{
    // The editor the fixture opened goes before its page could store anything: the next
    // start is a first run.
    closeEditor();
    if (HasFatalFailure())
        return;
    {
        SCOPED_TRACE("a first run");
        expectOnlyBackgroundThenConsole(openAndRecord(false), kLight);
    }
    for (const ThemeBackground* bg : { &kDark, &kLight }) {
        SCOPED_TRACE(juce::String("a start with the ") + bg->theme + " theme chosen");
        chooseTheme(*bg);
        closeEditor();
        if (HasFatalFailure())
            return;
        expectOnlyBackgroundThenConsole(openAndRecord(false), *bg);
    }
    {
        SCOPED_TRACE("the Standalone's reset to the default state, with the dark theme chosen");
        chooseTheme(kDark);
        closeEditor();
        if (HasFatalFailure())
            return;
        expectOnlyBackgroundThenConsole(openAndRecord(true), kDark);
    }
}

}  // namespace

}  // namespace first_paint_test
