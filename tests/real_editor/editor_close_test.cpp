// The editor closed the moment after its web view's embedded window was resized, as a host
// closes it just after a scale change or a resize: the framework's embedding, told of the resize
// (a ConfigureNotify), posts a message that holds a plain pointer to itself, and the close must
// not delete the embedding before that message has run. Under the address sanitizer a message
// run on a deleted embedding is reported; in any build the embedding is seen to outlive the
// close and then to go.
#include "embedded_window.h"
#include "real_editor_fixture.h"

namespace editor_close_test {

using namespace realeditor;
using orvane::pumpMessagesUntil;

namespace {

// A top-level window that hands the window manager's request to close it to the test.
class ClosableWindow final : public juce::Component {
public:
    std::function<void()> onCloseRequest;
    void userTriedToCloseWindow() override
    {
        if (onCloseRequest)
            onCloseRequest();
    }
};

class EditorClosingInTheWindow : public RealEditor {
protected:
    EditorClosingInTheWindow()
    {
        showEditor_ = [this] {
            closable_.setSize(editor_->getWidth(), editor_->getHeight());
            closable_.addAndMakeVisible(*editor_);
            closable_.addToDesktop(0);
            closable_.setVisible(true);
            closable_.toFront(true);
        };
        // Closes the editor as a host does when its window is closed.
        closable_.onCloseRequest = [this] {
            closable_.removeAllChildren();
            editorOwner_.reset();
            editor_ = nullptr;
            closed_ = true;
            embeddingLivedOnAfterTheClose_ = embedding_ != nullptr;
            // Messages run in the order posted: once this one has, so has every one posted
            // before the close (the embedding's own among them).
            juce::MessageManager::callAsync([this] { earlierMessagesRan_ = true; });
        };
    }

    void TearDown() override
    {
        closable_.removeAllChildren();
        RealEditor::TearDown();
    }

    ClosableWindow closable_;
    juce::Component::SafePointer<juce::Component> embedding_;
    bool closed_ = false;
    bool embeddingLivedOnAfterTheClose_ = false;
    bool earlierMessagesRan_ = false;
};

// The window's close request reaches the framework in the same read of its display connection
// as the resize before it, so the editor is deleted (from inside the framework's handling of that
// request) after the embedding has posted its message for the resize and before the message
// loop runs it.
TEST_F(EditorClosingInTheWindow, TheWebViewsEmbeddingOutlivesTheMessageItPostedForAResize)
{
    openPage();
    if (HasFatalFailure())
        return;
    auto* webView = editor_->getWebView();
    embedding_ = webView->getChildComponent(0);
    ASSERT_NE(embedding_, nullptr) << "no embedded view";
    auto* const topWindow = closable_.getWindowHandle();
    const unsigned long embedded = findEmbeddedWindow(topWindow);
    ASSERT_NE(embedded, 0ul) << "the helper's window was not found inside the editor's window";

    ASSERT_TRUE(resizeThenAskToClose(embedded, webView->getWidth() - 40, webView->getHeight() - 30, topWindow))
        << "the helper's window did not take a new size";
    ASSERT_TRUE(pumpMessagesUntil([&] { return closed_; }, kStepTimeoutMs)) << "the close request never arrived";
    EXPECT_TRUE(embeddingLivedOnAfterTheClose_) << "the embedding was deleted with a message for it still to run";
    ASSERT_TRUE(pumpMessagesUntil([&] { return earlierMessagesRan_; }, kStepTimeoutMs))
        << "the messages posted before the close never ran";
    EXPECT_TRUE(pumpMessagesUntil([&] { return embedding_ == nullptr; }, kStepTimeoutMs))
        << "the embedding was never deleted";
}

}  // namespace

}  // namespace editor_close_test
