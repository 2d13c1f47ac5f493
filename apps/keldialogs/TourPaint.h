// The tour's stand-in for an application that paints its own sample page in the page setup
// dialog. A stop lists what the page shows, one line per item:
//   paint pwGreekText text "Dear customer,"   (a line of text, top down in the element)
//   paint pwMargins frame clNavy              (the element's outline in a colour)
//   paint pwFullPage fill clCream             (the element filled with a colour)
// OnInitPaintPage then answers False (paint), and OnPaintPage draws the listed items of each
// element and answers True for those (the dialog skips its own drawing of them).
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

namespace kel {
class TComponent;
}

namespace kel::app {

struct TPaintItem {
  std::string What;   // pwFullPage, pwMargins, pwGreekText, ...
  std::string Kind;   // text, frame, fill
  std::string Value;  // the text, or the colour
};

// Reads "WHAT KIND VALUE" (the text in double quotes); EConvertError on anything else.
TPaintItem ParsePaintItem(const std::string& line);
// Makes `component` (a page setup dialog) paint the items, tracing both events to `out`.
// EInvalidOperation for a component of another class.
void AssignSamplePage(TComponent& component, const std::vector<TPaintItem>& items, std::ostream& out);

}  // namespace kel::app
