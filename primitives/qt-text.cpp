// Label rendering with Qt: the text painted into an RGBA image the upload reads as it stands.

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <cmath>
#include <vector>

#include "primitives/text.h"

namespace {

// 96 dpi in dots per metre: metrics and painting never depend on a screen.
constexpr int kDotsPerMetre = 3780;

bool RenderingWanted() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  return app != nullptr && !QCoreApplication::arguments().contains(QStringLiteral("-quit"));
}

// 2^ceil(log2 size); 2 for an empty size.
int PowerOfTwo(int size) {
  int side = 2;
  while (side < size) side *= 2;
  return side;
}

QImage Canvas(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.setDotsPerMeterX(kDotsPerMetre);
  image.setDotsPerMeterY(kDotsPerMetre);
  return image;
}

int Byte(double component) { return static_cast<int>(component * 255.0); }

}  // namespace

void SimpleText::renderStringToPixmap() {
  if (!RenderingWanted()) return;

  QFont font(QString::fromUtf8(family.c_str()), point_size);
  font.setItalic(slant == "i" || slant == "o");
  font.setBold(weight == "bold");
  font.setUnderline(underlined);
  QString const text = QString::fromUtf8(label_text.c_str());

  QImage probe = Canvas(1, 1);
  QFontMetrics metrics(font, &probe);
  QRect const bounds = metrics.boundingRect(text);
  descent = static_cast<unsigned int>(metrics.descent());
  pixel_width = bounds.width();
  pixel_height = metrics.height();

  int const width = PowerOfTwo(pixel_width), height = PowerOfTwo(pixel_height);
  QImage image = Canvas(width, height);
  image.fill(0);
  {
    QPainter painter(&image);
    painter.setFont(font);
    // ARGB32 holds B, G, R, A in memory here: red and blue change places so that the bytes
    // read R, G, B, A.
    painter.setPen(QColor(Byte(colour[2]), Byte(colour[1]), Byte(colour[0]), 255));
    painter.drawText(-bounds.left(), height - static_cast<int>(descent), text);
  }

  std::vector<unsigned char> rgba(static_cast<std::size_t>(width) * height * 4);
  for (int row = 0; row < height; ++row) {
    unsigned char const* line = image.constScanLine(row);
    std::copy(line, line + width * 4, rgba.begin() + static_cast<std::size_t>(row) * width * 4);
  }
  label_image = image_info(width, height, rgba.data(), IMAGEINFO_RGBA);
  label_image.invert();
  dark_texture = 0;
}
