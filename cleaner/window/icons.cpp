#include "icons.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <array>

// The pictures are compiled into the library; a static library must register them itself.
static void registerIconResources() {
    Q_INIT_RESOURCE(icons);
}

namespace nimbrel {

namespace {

// Renders one drawing at the sizes a desktop asks for, so the icon needs no image plugin.
QIcon renderIcon(const char* name, std::initializer_list<int> sizes) {
    static const bool registered = (registerIconResources(), true);
    (void)registered;
    QSvgRenderer renderer(QStringLiteral(":/icons/") + QLatin1String(name));
    QIcon icon;
    if (!renderer.isValid())
        return icon;
    for (const int size : sizes) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, size, size));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

constexpr std::initializer_list<int> kSmallSizes = {16, 22, 24, 32};

} // namespace

QIcon appIcon() {
    return renderIcon("nimbrel.svg", {16, 22, 24, 32, 48, 64, 128, 256});
}

QIcon imageListIcon(int index) {
    static constexpr std::array<const char*, 5> names = {"add.svg", "remove.svg", "clean.svg",
                                                         "info.svg", "exit.svg"};
    if (index < 0 || index >= static_cast<int>(names.size()))
        return {};
    return renderIcon(names[static_cast<std::size_t>(index)], kSmallSizes);
}

QIcon browseIcon() {
    return renderIcon("browse.svg", kSmallSizes);
}

} // namespace nimbrel
