#include "editor/WindowFit.h"

#include "editor/HostWindowFrame.h"

#include <utility>

namespace orvane {

namespace {

juce::BorderSize<int> frameOf(const juce::Component& window) {
    if (auto* peer = window.getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent()) return *frame;
    return {};
}

}  // namespace

juce::Point<int> windowSizeWithin(int width, int height, const WindowLimits& limits, juce::Rectangle<int> room) {
    int maxWidth = limits.maxWidth;
    int maxHeight = limits.maxHeight;
    if (!room.isEmpty()) {
        maxWidth = juce::jlimit(limits.minWidth, limits.maxWidth, room.getWidth());
        maxHeight = juce::jlimit(limits.minHeight, limits.maxHeight, room.getHeight());
    }
    return {juce::jlimit(limits.minWidth, maxWidth, width), juce::jlimit(limits.minHeight, maxHeight, height)};
}

EditorWindowFit::EditorWindowFit(juce::Component& editor, juce::Component& view, WindowLimits limits)
    : editor_(editor), view_(view), limits_(limits) {
    editor_.addComponentListener(this);
    followTopLevel();
}

EditorWindowFit::~EditorWindowFit() {
    cancelPendingUpdate();
    editor_.removeComponentListener(this);
    if (topLevel_ != nullptr && topLevel_ != &editor_) topLevel_->removeComponentListener(this);
}

void EditorWindowFit::followTopLevel() {
    auto* top = editor_.getTopLevelComponent();
    if (top != topLevel_) {
        if (topLevel_ != nullptr && topLevel_ != &editor_) topLevel_->removeComponentListener(this);
        hints_.stop();
        topLevel_ = top;
        if (topLevel_ != &editor_) topLevel_->addComponentListener(this);
    }
    carryLimits();
    fitView();
    if (!attachedInHost_ && hostFrame().has_value()) attachAtMinimum();
}

void EditorWindowFit::attachAtMinimum() {
    attachedInHost_ = true;
    sizeAfterAttach_ = juce::Point<int>(editor_.getWidth(), editor_.getHeight());
    editor_.setSize(limits_.minWidth, limits_.minHeight);
    triggerAsyncUpdate();
}

// Asked whatever size the host gave the editor meanwhile: that is its window's as the host
// opened it (the editor's size before it was attached, toolbar included, or the size a
// reopened project left it at), told the editor or not depending on which of the two ran
// first. So the editor opens at the same size every time.
void EditorWindowFit::handleAsyncUpdate() {
    const auto wanted = std::exchange(sizeAfterAttach_, std::nullopt);
    if (wanted.has_value()) resizeEditor(wanted->x, wanted->y);
}

// A resize may change what the window draws around the editor, and so the window's limits.
void EditorWindowFit::componentMovedOrResized(juce::Component&, bool, bool wasResized) {
    if (wasResized) carryLimits();
    fitView();
}

void EditorWindowFit::componentParentHierarchyChanged(juce::Component&) { followTopLevel(); }

void EditorWindowFit::componentBeingDeleted(juce::Component& component) {
    if (&component == topLevel_ && topLevel_ != &editor_) {
        topLevel_->removeComponentListener(this);
        topLevel_ = nullptr;
        hints_.stop();
    }
}

juce::Point<int> EditorWindowFit::furniture() const {
    if (topLevel_ == nullptr || topLevel_ == &editor_) return {};
    if (auto* window = dynamic_cast<juce::ResizableWindow*>(topLevel_)) {
        // A window may be smaller than its content for a moment (or for good, when forced);
        // its border and the content's room beside the editor are what it adds.
        const auto border = window->getContentComponentBorder();
        juce::Point<int> extra;
        if (auto* content = window->getContentComponent(); content != nullptr && content != &editor_)
            extra = {juce::jmax(0, content->getWidth() - editor_.getWidth()),
                     juce::jmax(0, content->getHeight() - editor_.getHeight())};
        return {border.getLeftAndRight() + extra.x, border.getTopAndBottom() + extra.y};
    }
    const auto inTop = topLevel_->getLocalArea(&editor_, editor_.getLocalBounds());
    return {juce::jmax(0, topLevel_->getWidth() - inTop.getWidth()),
            juce::jmax(0, topLevel_->getHeight() - inTop.getHeight())};
}

std::optional<juce::Point<int>> EditorWindowFit::hostFrame() const {
    auto* peer = topLevel_ != nullptr ? topLevel_->getPeer() : nullptr;
    if (peer == nullptr) return std::nullopt;
    const auto frame = hostFrameAround(peer->getNativeHandle());
    if (!frame.embedded) return std::nullopt;
    const double factor = peer->getPlatformScaleFactor();
    return juce::Point<int>(juce::roundToInt(frame.width / factor), juce::roundToInt(frame.height / factor));
}

juce::Rectangle<int> EditorWindowFit::screenRoom() const {
    if (topLevel_ == nullptr || topLevel_->getPeer() == nullptr) return {};
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect(topLevel_->getScreenBounds());
    if (display == nullptr) return {};
    // A host's window around the editor's: its frame is part of what the host adds.
    const auto host = hostFrame();
    const auto area = host.has_value() ? display->userArea : frameOf(*topLevel_).subtractedFrom(display->userArea);
    const auto around = furniture() + host.value_or(juce::Point<int>());
    return area.withSize(juce::jmax(0, area.getWidth() - around.x), juce::jmax(0, area.getHeight() - around.y));
}

void EditorWindowFit::resizeEditor(int width, int height) {
    const auto size = windowSizeWithin(width, height, limits_, screenRoom());
    editor_.setSize(size.x, size.y);
    keepOnScreen();
}

// Only a window of the editor's own program is moved: the smallest move that puts its frame
// inside the screen's usable area (its top-left corner first, when it is larger).
void EditorWindowFit::keepOnScreen() {
    auto* window = dynamic_cast<juce::ResizableWindow*>(topLevel_);
    if (window == nullptr || window->getPeer() == nullptr || window->isFullScreen()) return;
    const auto frame = frameOf(*window);
    const auto outer = frame.addedTo(window->getScreenBounds());
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect(outer);
    if (display == nullptr) return;
    const auto area = display->userArea;
    const int x = juce::jmax(area.getX(), juce::jmin(outer.getX(), area.getRight() - outer.getWidth()));
    const int y = juce::jmax(area.getY(), juce::jmin(outer.getY(), area.getBottom() - outer.getHeight()));
    if (x != outer.getX() || y != outer.getY())
        window->setTopLeftPosition(window->getPosition() + juce::Point<int>(x - outer.getX(), y - outer.getY()));
}

void EditorWindowFit::carryLimits() {
    auto* window = dynamic_cast<juce::ResizableWindow*>(topLevel_);
    if (window == nullptr) return;
    const auto around = furniture();
    const int minWidth = limits_.minWidth + around.x, minHeight = limits_.minHeight + around.y;
    const int maxWidth = limits_.maxWidth + around.x, maxHeight = limits_.maxHeight + around.y;
    // The constrainer's sizes are the window's outer ones, its frame counted in.
    const auto frame = frameOf(*window);
    const int frameWidth = frame.getLeftAndRight(), frameHeight = frame.getTopAndBottom();
    if (auto* constrainer = window->getConstrainer(); constrainer == nullptr) {
        window->setResizeLimits(minWidth + frameWidth, minHeight + frameHeight, maxWidth + frameWidth, maxHeight + frameHeight);
    } else if (constrainer->getMinimumWidth() != minWidth + frameWidth || constrainer->getMinimumHeight() != minHeight + frameHeight
               || constrainer->getMaximumWidth() != maxWidth + frameWidth
               || constrainer->getMaximumHeight() != maxHeight + frameHeight) {
        constrainer->setSizeLimits(minWidth + frameWidth, minHeight + frameHeight, maxWidth + frameWidth,
                                   maxHeight + frameHeight);
    }
    if (auto* peer = window->getPeer()) {
        const double factor = peer->getPlatformScaleFactor();
        const auto physical = [factor](int size) { return juce::roundToInt(size * factor); };
        hints_.keep(peer->getNativeHandle(), {physical(minWidth), physical(minHeight), physical(maxWidth), physical(maxHeight)});
    }
}

void EditorWindowFit::fitView() {
    auto shown = editor_.getLocalBounds();
    if (topLevel_ != nullptr && topLevel_ != &editor_)
        shown = shown.getIntersection(editor_.getLocalArea(topLevel_, topLevel_->getLocalBounds()));
    // A window that shows nothing of the editor leaves the view as it was: a page laid out
    // at no size would lose its layout for nothing.
    if (!shown.isEmpty()) view_.setBounds(shown);
}

}  // namespace orvane
