#ifndef QEL_PRIMITIVES_TEXTLABELS_H
#define QEL_PRIMITIVES_TEXTLABELS_H

// Text labels of a display object, made, read, changed and removed by label ID. Labels are made
// in "times" at 14 and listed, not owned, by the display object. A null C string is "".

#include <string>

#include "qel_export.h"

class Displayobject;

// A label at the model point; its ID.
QEL_EXPORT int AddTextLabel(Displayobject& obj, double x, double y, double z,
                            std::string const& text);
QEL_EXPORT int AddTextLabel(Displayobject& obj, double x, double y, double z, char const* text);
// A label fixed at the window point (x, y).
QEL_EXPORT void AddBillBoardTextLabel(Displayobject& obj, double x, double y,
                                      std::string const& text);
QEL_EXPORT void AddBillBoardTextLabel(Displayobject& obj, double x, double y, char const* text);
// A new[] array of the IDs in list order; the caller delete[]s it.
QEL_EXPORT int* GetTextIDS(Displayobject& obj);
QEL_EXPORT int GetNumberOfTextIDS(Displayobject& obj);
QEL_EXPORT void SetTextString(Displayobject& obj, int id, std::string const& text);
QEL_EXPORT void SetTextString(Displayobject& obj, int id, char const* text);
// Null when no label has the ID.
QEL_EXPORT char const* GetTextString(Displayobject& obj, int id);
// Every label with the ID leaves the list; the labels themselves are not deleted.
QEL_EXPORT void DeleteTextLabel(Displayobject& obj, int id);

#endif
