#pragma once

#include "Catalogs/WidgetCatalog.h"
#include "Model/ClockFace.h"
#include "Model/HorvexSettings.h"

#include <QImage>
#include <QList>
#include <QString>
#include <functional>

class QPainter;

namespace horvex {

// What a showcase card draws: widget collections, watch faces, or room faces.
struct SurfaceShowcaseKind {
    enum class Tag { widgets, watch, tv };
    Tag tag = Tag::widgets;
    QList<WidgetCollection> collections; // widgets
    QList<FaceDescriptor> descriptors;   // watch, tv
};

// One card of the surfaces section.
struct SurfaceShowcaseModel {
    QString id;
    QString title;
    QString subtitle;
    QString detail;
    SurfaceShowcaseKind kind;

    // The three cards, computed afresh on each call so their counts follow the catalogues.
    static QList<SurfaceShowcaseModel> all();
};

namespace SurfaceShowcase {
// The colours of the showcase cards.
QColor paper();
QColor panel();
QColor ink();
QColor blue();
// Side of one watch in the watch scene of width W.
double watchSide(double sceneWidth);
// The three faces the widget scene picks: showcase, standard, compact (empty id: none).
QStringList widgetScenePicks(const QList<WidgetCollection>& collections);
// Where a card takes its face pictures from: a face id and a size in device pixels give an
// image (a null image leaves that frame empty).
using FacePictures = std::function<QImage(const QString& faceID, QSize pixels)>;
// Draws a whole card (scene, title row, subtitle) into a rectangle. Without `pictures`,
// every face is drawn on the spot, beside `data` as a gallery tile is.
void paintCard(QPainter& painter, const QRectF& rect, const SurfaceShowcaseModel& model,
               const HorvexSettings& settings, Date date, double devicePixelRatio,
               const FacePictures& pictures = {}, const ScreenData& data = ScreenData());
// Height a card needs at a width.
int cardHeight(int width);
} // namespace SurfaceShowcase

} // namespace horvex
