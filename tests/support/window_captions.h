// A check of a window for faults a person would see in its picture:
// captions cut or covered, menu items missing. What it looks at is listed
// at cut_captions.
#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <string>

class QWidget;

namespace testsupport {

// A text that a control paints itself rather than through a Qt widget.
// `show(false)` takes the text out of the control's painting and
// `show(true)` puts it back, so the check can tell its pixels.
struct PaintedText {
    QWidget* control;
    QString text;
    std::function<void(bool shown)> show;
};

// One line for each fault, empty when there is none. Looked at, in the
// visible controls of the window:
// - by their layout: the captions of labels, push buttons, line edits, tabs,
//   list headers and menu bar items. Each, in its control's font, must fit
//   the room its control gives it;
// - by their pixels: `painted`, the current text of each combo box that is
//   not editable, the text of each progress bar that shows one, and the text
//   of each item view cell that lies wholly inside its viewport (taken out
//   through the model). The control, or the cell, is rendered with the text
//   and without it; the pixels that differ must span the ink of the whole
//   text set in one line in the control's font, so a text cut short with
//   "…" or clipped fails. No edge drawn by the control may run under that
//   ink (not looked at for progress bars, whose text crosses the end of the
//   bar's fill);
// - for both: the ink must lie inside what shows of the control and its
//   parents, under no control stacked above it (so a menu bar item moved
//   behind the bar's extension button fails).
// Every item of every menu of the window must be laid out inside its menu
// (an item made invisible is missing).
std::string cut_captions(QWidget& window, const QList<PaintedText>& painted = {});

} // namespace testsupport
