// An image-format plugin that a test plants where the game must not look:
// the moment Qt loads it, it leaves the file TILVEX_PLANTED_MARKER names.
#include <QFile>
#include <QImageIOPlugin>

namespace {

// Runs as the library is loaded, before Qt asks it for anything.
[[maybe_unused]] const bool Marked = [] {
    QFile marker(qEnvironmentVariable("TILVEX_PLANTED_MARKER"));
    return marker.open(QIODevice::WriteOnly) && marker.write("loaded\n") > 0;
}();

} // namespace

class PlantedPlugin : public QImageIOPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "plantedplugin.json")

public:
    Capabilities capabilities(QIODevice *, const QByteArray &) const override { return {}; }
    QImageIOHandler *create(QIODevice *, const QByteArray &) const override { return nullptr; }
};

#include "plantedplugin.moc"
