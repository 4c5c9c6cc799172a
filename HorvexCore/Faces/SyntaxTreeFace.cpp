/*
 * Spells the local or UTC time as an English phrase, builds that phrase's parse tree and draws the
 * tree above a caption of the same sentence. Data runs one way within each render call: clock time
 * to Phrase, Phrase to a tree of Nodes, tree to a Layout in its own units, and Layout to canvas
 * points by one scale and offset. The phrase has to come first because its shape decides the
 * tree's depth and leaf count, and these decide the spacing. Nothing is kept between frames except
 * the static palettes, descriptor and word tables.
 */
#include "Faces/SyntaxTreeFace.h"

#include "Model/ClockTime.h"
#include "Platform/Surface/GraphicsContext.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace horvex {

const QList<FacePalette>& SyntaxTreeFace::webPalettes()
{
    static const QList<FacePalette> palettes{
        {QStringLiteral("blackboard"), QStringLiteral("Blackboard"), Color::rgb255(234, 240, 231),
         Color::rgb255(234, 240, 231), Color::rgb255(54, 68, 60), Color::rgb255(234, 240, 231, 0.72), false},
        {QStringLiteral("whiteboard"), QStringLiteral("Whiteboard"), Color::rgb255(21, 91, 176),
         Color::rgb255(15, 63, 128), Color::white(), Color::rgb255(15, 63, 128, 0.62), true},
    };
    return palettes;
}

const FaceDescriptor& SyntaxTreeFace::descriptor()
{
    // Built on the first call, which also builds the palettes through webPalettes(), so neither
    // depends on the start-up order of statics in different source files.
    static const FaceDescriptor d(
        QStringLiteral("syntax-tree"), QStringLiteral("Syntax Tree"),
        QStringLiteral("Local time spoken as an English sentence and drawn as a live grammatical parse tree."), {}, {},
        webPalettes(), FaceThemeBehavior::custom, FaceCadence::perSecond, WidgetTier::medium);
    return d;
}

namespace {

// `target` is the hour counted from or towards. It is unset on the hour, and parseTree() takes
// that as the sign to build the shorter tree.
struct Phrase {
    QString amount;
    QString rel;
    std::optional<QString> target;
    QString text;
};

// A node without children is a leaf, and leaf() is what gives it a `word`; phrase nodes leave it
// unset. x and y are the node's centre in layout units, zero until layOut() writes them.
struct Node {
    QString tag;
    std::optional<QString> word;
    std::vector<std::shared_ptr<Node>> children;
    double x = 0;
    double y = 0;
};
using NodePtr = std::shared_ptr<Node>;

// The bounds already include the margin on all sides. `nodes` lists parents before their children,
// and each link runs from parent to child.
struct Layout {
    NodePtr root;
    std::vector<NodePtr> nodes;
    std::vector<std::pair<NodePtr, NodePtr>> links;
    double minX = 0, minY = 0, width = 0, height = 0;
};

// Spells 1 to 59 and gives an empty string for anything else. 45 takes tens[45 / 10 - 2], "forty",
// and ones[5], giving "forty-five".
QString numberWord(int n)
{
    // The blank at index 0 keeps each index equal to its number.
    static const std::array<const char*, 21> ones{
        "",        "one",     "two",     "three",     "four",     "five",    "six",
        "seven",   "eight",   "nine",    "ten",       "eleven",   "twelve",  "thirteen",
        "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty"};
    static const std::array<const char*, 4> tens{"twenty", "thirty", "forty", "fifty"};
    if (n >= 1 && n <= 20)
        return QString::fromLatin1(ones[size_t(n)]);
    if (n < 21 || n > 59)
        return {};
    const QString ten = QString::fromLatin1(tens[size_t(n / 10 - 2)]);
    return n % 10 == 0 ? ten : ten + QLatin1Char('-') + QString::fromLatin1(ones[size_t(n % 10)]);
}

// Up to the half hour the minutes count from this hour, after it towards the next: 3:30 is "thirty
// past three", 3:31 is "twenty-nine to four".
Phrase sentence(const ClockTime& time)
{
    const int h12 = time.hour % 12;
    const QString hourWord = numberWord(h12 == 0 ? 12 : h12);
    Phrase p;
    if (time.minute == 0) {
        p.amount = hourWord;
        p.rel = QStringLiteral("o'clock");
    } else if (time.minute <= 30) {
        p.amount = numberWord(time.minute);
        p.rel = QStringLiteral("past");
        p.target = hourWord;
    } else {
        p.amount = numberWord(60 - time.minute);
        p.rel = QStringLiteral("to");
        // h12 runs from 0 to 11, so adding one needs no wrap: 11:45 gives "twelve" and 12:45,
        // where h12 is 0, gives "one".
        p.target = numberWord(h12 + 1);
    }
    p.text = QStringLiteral("It is ") + p.amount + QLatin1Char(' ') + p.rel;
    if (p.target)
        p.text += QLatin1Char(' ') + *p.target;
    p.text += QLatin1Char('.');
    return p;
}

// `children` must not be empty, since layOut() and render() treat a childless node as a leaf.
NodePtr node(const char* tag, std::vector<NodePtr> children)
{
    auto n = std::make_shared<Node>();
    n->tag = QString::fromLatin1(tag);
    n->children = std::move(children);
    return n;
}

NodePtr leaf(const char* tag, const QString& word)
{
    auto n = std::make_shared<Node>();
    n->tag = QString::fromLatin1(tag);
    n->word = word;
    return n;
}

// With a target the tree has five leaves and its deepest is at level 5; on the hour it has four
// leaves and ends at level 3. Leaves stand in spoken order, which layOut() turns into left to
// right.
NodePtr parseTree(const Phrase& p)
{
    NodePtr object;
    if (p.target)
        object = node("NP", {leaf("Num", p.amount),
                             node("PP", {leaf("P", p.rel), node("NP", {leaf("Num", *p.target)})})});
    else
        object = node("NP", {leaf("Num", p.amount), leaf("N", p.rel)});
    return node("S", {node("NP", {leaf("Pron", QStringLiteral("it"))}),
                      node("VP", {leaf("V", QStringLiteral("is")), object})});
}

constexpr double levelStep = 120;
constexpr double phraseHalfWidth = 40;
constexpr double halfHeight = 20;
constexpr double margin = 28;

// Works in three walks: measure depth and leaves, place the nodes, then collect them with their
// links and bounds. Positions are written into the shared nodes themselves.
Layout layOut(const NodePtr& root, double aspect)
{
    int deepest = 0;
    int leaves = 0;
    const std::function<void(const NodePtr&, int)> measure = [&](const NodePtr& n, int depth) {
        deepest = std::max(deepest, depth);
        if (n->children.empty())
            ++leaves;
        for (const NodePtr& c : n->children)
            measure(c, depth + 1);
    };
    measure(root, 0);

    // Spreads the leaves so the tree's proportions come near the canvas's: aspect 1.6 with depth 5
    // and five leaves gives 1.6 * 5 * 120 / 4 = 240. The inner max avoids dividing by zero for a
    // single leaf.
    const double spacing = std::clamp(aspect * deepest * levelStep / std::max(leaves - 1, 1), 78.0, 360.0);
    int leafIndex = 0;
    const std::function<void(const NodePtr&, int)> place = [&](const NodePtr& n, int depth) {
        n->y = depth * levelStep;
        if (n->children.empty()) {
            n->x = leafIndex++ * spacing;
            return;
        }
        for (const NodePtr& c : n->children)
            place(c, depth + 1);
        // Needs the children placed first, as a parent is centred between its first and last
        // child.
        n->x = (n->children.front()->x + n->children.back()->x) / 2;
    };
    place(root, 0);

    Layout layout;
    layout.root = root;
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    const std::function<void(const NodePtr&)> collect = [&](const NodePtr& n) {
        layout.nodes.push_back(n);
        // A leaf's width is estimated from its letters: eleven or more exceed the minimum, so
        // "twenty-nine" takes 50.6 a side.
        const double half = n->children.empty()
            ? std::max(4.6 * double(n->word.value_or(QString()).size()), 46.0)
            : phraseHalfWidth;
        minX = std::min(minX, n->x - half);
        maxX = std::max(maxX, n->x + half);
        minY = std::min(minY, n->y - halfHeight);
        maxY = std::max(maxY, n->y + halfHeight);
        for (const NodePtr& c : n->children) {
            layout.links.emplace_back(n, c);
            collect(c);
        }
    };
    collect(root);
    layout.minX = minX - margin;
    layout.minY = minY - margin;
    layout.width = maxX - minX + 2 * margin;
    layout.height = maxY - minY + 2 * margin;
    return layout;
}

} // namespace

void SyntaxTreeFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    if (!isDrawable(size))
        return;
    const double W = size.width();
    const double H = size.height();
    const FacePalette& palette = env.palette;

    const Phrase phrase = sentence(ClockTime(date, env.useUTC));
    context.fill(Path::rect(RectF(0, 0, W, H)), Shading::color(palette.background));

    // The compact widget has no caption, so the tree gets the full height. Otherwise a 1000 by 600
    // canvas keeps 72 points for it.
    const double band = env.widgetCompact ? 0 : std::clamp((W > H ? 0.12 : 0.1) * H, 34.0, 96.0);
    const double areaWidth = W;
    const double areaHeight = H - band;
    const double aspect = areaHeight > 0 ? areaWidth / areaHeight : 1.6;
    const Layout layout = layOut(parseTree(phrase), aspect);

    // A caption band taller than the canvas leaves no room for the tree; the
    // fit is then held at zero rather than turned upside down.
    const double s = std::max(0.0, std::min(areaWidth / layout.width, areaHeight / layout.height));
    const double offX = (areaWidth - layout.width * s) / 2;
    const double offY = (areaHeight - layout.height * s) / 2;
    // Maps layout units to canvas points, with the tree centred in the area above the band.
    const auto drawn = [&](double x, double y) {
        return PointF((x - layout.minX) * s + offX, (y - layout.minY) * s + offY);
    };

    if (s > 0) {
        // A link to a leaf stops above its tag (set 18 units above the leaf, its capitals about
        // 8 tall) instead of running into the tag's letters.
        constexpr double leafLinkEnd = 18 + 4 + 3;
        Path links;
        for (const auto& [a, b] : layout.links) {
            links.move(drawn(a->x, a->y + halfHeight));
            links.addLine(drawn(b->x, b->y - (b->children.empty() ? leafLinkEnd : halfHeight)));
        }
        StrokeStyle linkStyle;
        linkStyle.lineWidth = std::max(1.5 * s, 0.6);
        linkStyle.lineCap = LineCap::round;
        linkStyle.lineJoin = LineJoin::miter;
        linkStyle.miterLimit = 10;
        // Stroked before the boxes. Links stop 20 units from a phrase node's centre and the box
        // edge lies at 19, so they do not show through its nearly clear fill.
        context.stroke(links, Shading::color(palette.accent), linkStyle);

        const Color boxFill = palette.isLight ? Color::black().withOpacity(0.04) : Color::white().withOpacity(0.05);
        // Type stops shrinking at a minimum size: tags hold at 7 once the scale falls below about
        // 0.64.
        const Font tagFont = Font::system(std::max(11 * s, 7.0), FontWeight::semibold, FontDesign::monospaced);
        const Font wordFont = Font::system(std::max(14 * s, 9.0), FontWeight::regular, FontDesign::monospaced);
        for (const NodePtr& n : layout.nodes) {
            const PointF c = drawn(n->x, n->y);
            if (!n->children.empty()) {
                // The corner radius is half the height, which makes the ends fully round.
                const Path box = Path::roundedRect(RectF(c.x() - 38 * s, c.y() - 19 * s, 76 * s, 38 * s), 19 * s);
                context.fill(box, Shading::color(boxFill));
                context.stroke(box, Shading::color(palette.accent), std::max(1.3 * s, 0.8));
                context.draw(Text(n->tag.toUpper()).font(tagFont).foregroundColor(palette.text), c,
                             UnitPoint::center());
            } else {
                context.draw(Text(n->tag.toUpper()).font(tagFont).foregroundColor(palette.faint),
                             PointF(c.x(), c.y() - 18 * s), UnitPoint::center());
                context.draw(Text(n->word.value_or(QString())).font(wordFont).foregroundColor(palette.text),
                             PointF(c.x(), c.y() + 18 * s), UnitPoint::center());
            }
        }
    }

    if (!env.widgetCompact) {
        // Sized from the height on a wide canvas and from the width otherwise, where the line's
        // length is the tighter limit.
        const double captionSize = W > H ? std::clamp(0.045 * H, 14.0, 30.0) : std::clamp(0.045 * W, 13.0, 22.0);
        context.draw(Text(phrase.text)
                         .font(Font::system(captionSize, FontWeight::regular, FontDesign::monospaced))
                         .foregroundColor(palette.faint),
                     PointF(W / 2, H - band / 2), UnitPoint::center());
    }
}

} // namespace horvex
