#pragma once
// A form module describes its objects as tables; the host builds the form from them.
#include <memory>
#include <span>
#include <string_view>

#include "host/forms.h"
#include "host/picture.h"
#include "host/types.h"

namespace host {

enum class ObjectKind { Page, Box, Button, Text, Bitmap, Line, MultiRecord, Record, Field, Graphic, Group };
enum class Frame { None, Single, Inset, Raised };
enum class Align { Left, Center, Right };
enum class Shown { Visible, Hidden };
enum class Role { None, StatusLine };  // the host records every change of a form's status line

struct Font {
  std::string_view face;
  int points = 0;
  int weight = 400;  // 400 normal, 700 bold
};

struct Look {
  Color fill = Transparent;
  Frame frame = Frame::None;
  Color color = Black;  // text or line colour
  Font font{};
  Align align = Align::Left;
  Twips lineWidth = 15;
  std::string_view text{};     // initial text of a text object or button label
  std::string_view picture{};  // a bitmap's picture, by name
  Role role = Role::None;
  // A text whose lines differ in font: one font per line, in order. The text's own font serves
  // its line breaks and any line beyond the table.
  std::span<const Font> lineFonts{};
};

struct ObjectSpec;

// What a multi-record object shows: a table's rows, one record per row, side by side.
struct RecordBinding {
  std::string_view table;  // a host path, ":ALIAS:FILE"
  std::string_view field;
  int records = 1;
  Twips stepX = 0;
  std::span<const std::string_view> defaultRows{};  // shown where the table gives no row
};

struct ObjectSpec {
  ObjectKind kind;
  std::string_view name;   // own name, or "" for an unnamed object
  std::string_view label;  // how an unnamed object is called (its caption or status text)
  Twips x, y, w, h;
  Look look{};
  Shown shown = Shown::Visible;
  std::span<const ObjectSpec> contents{};
  const RecordBinding* binding = nullptr;  // multi-record objects; fields name their field in look.text
};

// Short words for the columns of layout tables: `using namespace host::table;` in a table's file.
namespace table {
inline constexpr auto Page = ObjectKind::Page;
inline constexpr auto Box = ObjectKind::Box;
inline constexpr auto Button = ObjectKind::Button;
inline constexpr auto Text = ObjectKind::Text;
inline constexpr auto Bitmap = ObjectKind::Bitmap;
inline constexpr auto Line = ObjectKind::Line;
inline constexpr auto MultiRecord = ObjectKind::MultiRecord;
inline constexpr auto Record = ObjectKind::Record;
inline constexpr auto Field = ObjectKind::Field;
inline constexpr auto Visible = Shown::Visible;
inline constexpr auto Hidden = Shown::Hidden;
}  // namespace table

class FormCode {
 public:
  virtual ~FormCode() = default;
};

struct FormDefinition {
  std::string_view name;   // the form's name
  std::string_view title;  // window title; "" gives a window without caption (a palette)
  Twips width, height;     // window size when opened
  bool mouseActivate;
  Twips pageWidth, pageHeight;
  Color pageColor;
  std::span<const ObjectSpec> page;
  const Picture* (*picture)(std::string_view name);
  // Builds the form's code and binds its handlers; the host owns the result while the form is open.
  std::unique_ptr<FormCode> (*create)(Form self);
};

}  // namespace host
