/*
 * Paints a picture through a callback into an image file (PNG, or the format named by the file's
 * extension) or an SVG file, after first checking that the file can be opened for writing. SavePng
 * caps the picture's larger side at kMaxPngSide by scaling the painter. SaveSvg keeps the
 * picture's own units as both the size and the view box. The scene variants take the items'
 * bounding rectangle plus a 10-unit margin, wrap scene.render in a callback that maps that
 * rectangle to the origin, and pass its size on.
 */
#include "views/PictureExport.h"

#include <QFile>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>

namespace quvo::views {

namespace {
void Fail(QString* error, const QString& text) {
  if (error) *error = text;
}

// Opens the file for writing first, so that a folder that does not exist or a file that cannot be written
// is reported by name rather than as a silent empty picture.
bool Writable(const QString& file, QString* error) {
  QFile f(file);
  if (!f.open(QIODevice::WriteOnly)) {
    Fail(error, "Cannot write " + file + ": " + f.errorString());
    return false;
  }
  return true;
}
}  // namespace

bool SavePng(const QString& file, QSizeF size, const PaintPicture& paint, QString* error) {
  if (!Writable(file, error)) return false;
  // Sizes are rounded up and kept at least 1, so an empty or fractional picture still gets a valid
  // image; a width of 10000.2 becomes 10001.
  double w = std::max(1.0, std::ceil(size.width())), h = std::max(1.0, std::ceil(size.height()));
  // The scale is 1 when the picture fits; for a 16384-wide picture it is 8192 / 16384 = 0.5. The
  // painter is scaled by the same factor, so the callback still paints in picture units.
  double scale = std::min(1.0, kMaxPngSide / std::max(w, h));
  QImage image(std::max(1, int(w * scale)), std::max(1, int(h * scale)), QImage::Format_ARGB32);
  // A null image means the pixel buffer could not be allocated.
  if (image.isNull()) {
    Fail(error, "Not enough memory for the picture " + file);
    return false;
  }
  image.fill(Qt::white);
  {
    // The painter lives in its own block so it finishes painting before the image is saved.
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    paint(p);
  }
  // The format from the file's extension ("RG 2 BMP" saves bitmaps); PNG without one.
  if (!image.save(file, QFileInfo(file).suffix().isEmpty() ? "PNG" : nullptr)) {
    Fail(error, "Cannot write " + file);
    return false;
  }
  return true;
}

bool SaveSvg(const QString& file, QSizeF size, const PaintPicture& paint, const QString& title, QString* error) {
  if (!Writable(file, error)) return false;
  QSvgGenerator gen;
  gen.setFileName(file);
  QSize s(std::max(1, int(std::ceil(size.width()))), std::max(1, int(std::ceil(size.height()))));
  gen.setSize(s);
  gen.setViewBox(QRect(QPoint(0, 0), s));
  gen.setTitle(title);
  QPainter p;
  if (!p.begin(&gen)) {
    Fail(error, "Cannot write " + file);
    return false;
  }
  // Fills the background before the callback runs, matching the white fill of the PNG.
  p.fillRect(QRect(QPoint(0, 0), s), Qt::white);
  paint(p);
  p.end();
  return true;
}

namespace {
PaintPicture SceneRenderer(QGraphicsScene& scene, QRectF& rect) {
  rect = scene.itemsBoundingRect().adjusted(-10, -10, 10, 10);
  // The scene is captured by reference and rect by value, so the callback is only usable while the
  // scene exists.
  return [&scene, rect](QPainter& p) {
    QRectF target(QPointF(0, 0), rect.size());
    scene.render(&p, target, rect);
  };
}
}  // namespace

bool SaveScenePng(QGraphicsScene& scene, const QString& file, QString* error) {
  QRectF rect;
  PaintPicture paint = SceneRenderer(scene, rect);
  return SavePng(file, rect.size(), paint, error);
}

bool SaveSceneSvg(QGraphicsScene& scene, const QString& file, const QString& title, QString* error) {
  QRectF rect;
  PaintPicture paint = SceneRenderer(scene, rect);
  return SaveSvg(file, rect.size(), paint, title, error);
}

}  // namespace quvo::views
