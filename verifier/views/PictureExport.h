// Saving a view's picture as PNG or SVG: the view paints itself through a callback onto an image or an
// SVG generator of the picture's size.
#pragma once

#include <QSizeF>
#include <QString>

#include <functional>

class QGraphicsScene;
class QPainter;

namespace quvo::views {

// The largest side of a PNG in pixels; a larger picture is scaled down to fit (an image of a huge graph
// would not fit in memory).
inline constexpr int kMaxPngSide = 8192;

using PaintPicture = std::function<void(QPainter&)>;

// Paints `size` (in the picture's own units) through `paint` into an image (white background; PNG, or the
// format of the file's extension, such as ".bmp") or an SVG file.
// FALSE with the reason in `error` when the file cannot be written.
bool SavePng(const QString& file, QSizeF size, const PaintPicture& paint, QString* error = nullptr);
bool SaveSvg(const QString& file, QSizeF size, const PaintPicture& paint, const QString& title,
             QString* error = nullptr);

// The whole of a scene (its items' bounding rectangle) as PNG or SVG.
bool SaveScenePng(QGraphicsScene& scene, const QString& file, QString* error = nullptr);
bool SaveSceneSvg(QGraphicsScene& scene, const QString& file, const QString& title, QString* error = nullptr);

}  // namespace quvo::views
