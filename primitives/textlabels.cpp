/*
 * Makes text labels for a display object and forwards every later request, by ID, to that object,
 * so no state is kept here. The C-string overloads go through a null check first.
 */
#include "primitives/textlabels.h"

#include "primitives/cdisplayobject.h"
#include "primitives/text.h"

namespace {
std::string Of(char const* text) { return text ? std::string(text) : std::string(); }
}  // namespace

int AddTextLabel(Displayobject& obj, double x, double y, double z, std::string const& text) {
  Cartesian const at(x, y, z, 1.0);
  // One point serves as both anchor and origin. The constructor takes the ID and renders the text,
  // so both exist before the label is listed.
  auto* label = new Text(at, text, at, 1.0, "times", 14, "", "");
  obj.add_text_primitive(label);
  return label->GetID();
}

int AddTextLabel(Displayobject& obj, double x, double y, double z, char const* text) {
  return AddTextLabel(obj, x, y, z, Of(text));
}

void AddBillBoardTextLabel(Displayobject& obj, double x, double y, std::string const& text) {
  Cartesian const at(x, y, 0.0, 1.0);
  // The ID is not returned; a caller who needs it can look through GetTextIDS. Position (0.5, 0.5)
  // is the middle of the window.
  obj.add_text_primitive(new BillBoardText(at, text, at, 1.0, "times", 14, "", ""));
}

void AddBillBoardTextLabel(Displayobject& obj, double x, double y, char const* text) {
  AddBillBoardTextLabel(obj, x, y, Of(text));
}

int* GetTextIDS(Displayobject& obj) { return obj.GetTextIDS(); }

int GetNumberOfTextIDS(Displayobject& obj) { return obj.GetNumberOfTextIDS(); }

void SetTextString(Displayobject& obj, int id, std::string const& text) {
  obj.SetTextString(id, std::string(text));
}

void SetTextString(Displayobject& obj, int id, char const* text) {
  obj.SetTextString(id, text ? text : "");
}

// The pointer leads into the label's stored text, so copy it before changing that text.
char const* GetTextString(Displayobject& obj, int id) { return obj.GetTextString(id); }

void DeleteTextLabel(Displayobject& obj, int id) { obj.DeleteTextPrimitive(id); }
