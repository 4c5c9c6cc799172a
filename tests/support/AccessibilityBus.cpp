/*
 * Brings up the accessibility bus for a test and reads from it what programs show. start() runs
 * the launcher, waits for its name on the session bus, turns the screen reader's switch on, then
 * asks for the address of the second bus and connects to it under a name kept in the object.
 * application() uses that connection, so start() has to succeed first; it finds a program among
 * the registry's children and copies its tree into nodes. While reading, a call that fails leaves
 * an empty name, role or list instead of an error. The destructor drops the connection and stops
 * the launcher.
 */
#include "AccessibilityBus.h"

#include "support/TestSupport.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QStandardPaths>
#include <QTest>

namespace horvex::test {

namespace {

// Serves as the name of the service and also as the interface that GetAddress is called on.
const QString kBusService = QStringLiteral("org.a11y.Bus");
const QString kBusPath = QStringLiteral("/org/a11y/bus");
const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
// The limit for one call, not for a walk: read() makes two calls for an object and a third where
// it goes on to the children.
constexpr int kCallMs = 5000;

// A path means something only together with its service, as the objects of different programs sit
// behind different names on the bus.
struct Reference {
    QString service;
    QString path;
};

QDBusMessage call(const QDBusConnection& bus, const Reference& at, const QString& interface, const QString& method,
                  const QVariantList& arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(at.service, at.path, interface, method);
    message.setArguments(arguments);
    // A call that runs out of time comes back as an error message, which firstAnswer turns into an
    // invalid value.
    return bus.call(message, QDBus::Block, kCallMs);
}

QVariant firstAnswer(const QDBusMessage& reply)
{
    // A reply without arguments gives an invalid value too, and that reads as an empty string
    // further on.
    return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0) : QVariant();
}

QList<Reference> childrenOf(const QDBusConnection& bus, const Reference& at)
{
    QList<Reference> children;
    const QVariant answer = firstAnswer(call(bus, at, kAccessible, QStringLiteral("GetChildren")));
    if (!answer.canConvert<QDBusArgument>())
        return children;
    // Has to be const: that picks the overloads of QDBusArgument that read, where a plain one
    // would start writing a structure.
    const QDBusArgument list = answer.value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        Reference child;
        QDBusObjectPath path;
        list.beginStructure();
        // The order is that of the reply, the service first and then the path, and each structure
        // has to be closed before the next is opened.
        list >> child.service >> path;
        list.endStructure();
        child.path = path.path();
        children << child;
    }
    list.endArray();
    return children;
}

// `depth` counts the levels below this object: 0 reads its role and name alone, 1 its children as
// well. It also ends the walk if objects were to name each other as children.
AccessibilityBus::Node read(const QDBusConnection& bus, const Reference& at, int depth)
{
    AccessibilityBus::Node node;
    node.role = firstAnswer(call(bus, at, kAccessible, QStringLiteral("GetRoleName"))).toString();
    // Properties.Get wraps its answer in a variant, which has to be opened before the text can be
    // read.
    node.name = firstAnswer(call(bus, at, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                 {kAccessible, QStringLiteral("Name")}))
                    .value<QDBusVariant>()
                    .variant()
                    .toString();
    if (depth > 0)
        for (const Reference& child : childrenOf(bus, at))
            node.children << read(bus, child, depth - 1);
    return node;
}

} // namespace

// Looks at the object itself, then goes down through each child before the next. The pointer leads
// into this tree, so the node searched has to be kept as long as the result is used.
const AccessibilityBus::Node* AccessibilityBus::Node::find(const QStringList& roles) const
{
    if (roles.contains(role))
        return this;
    for (const Node& child : children)
        if (const Node* found = child.find(roles))
            return found;
    return nullptr;
}

// Direct children only, unlike find(). A child without a name still takes its place in the list,
// as an empty string.
QStringList AccessibilityBus::Node::childNames(const QString& childRole) const
{
    QStringList names;
    for (const Node& child : children)
        if (child.role == childRole)
            names << child.name;
    return names;
}

AccessibilityBus::~AccessibilityBus()
{
    // The name is empty when start() gave up before connecting.
    if (!m_connectionName.isEmpty())
        QDBusConnection::disconnectFromBus(m_connectionName);
    stopProcess(m_launcher, 10000);
}

// `error` is written without a check, so it must not be null. A launcher already running when a
// later step fails is left to the destructor.
bool AccessibilityBus::start(const QString& display, const QString& runtimeFolder, QString* error)
{
    // Given folders, findExecutable searches those and not PATH.
    const QString launcher = QStandardPaths::findExecutable(
        QStringLiteral("at-spi-bus-launcher"), {QStringLiteral("/usr/libexec"), QStringLiteral("/usr/lib/at-spi2-core")});
    if (launcher.isEmpty()) {
        *error = QStringLiteral("at-spi-bus-launcher is missing: run scripts/install-deps");
        return false;
    }
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected()) {
        *error = QStringLiteral("no session bus: run under dbus-run-session");
        return false;
    }
    // A copy for the launcher, so the test's own environment stays as it is.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
    // The switch below is kept in the launcher's memory, not in the person's desktop settings.
    env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    m_launcher.setProcessEnvironment(env);
    m_launcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_launcher.setStandardOutputFile(QProcess::nullDevice());
    m_launcher.start(launcher, {QStringLiteral("--launch-immediately")});
    // A started process has not yet taken its name, so the session bus is asked again and again
    // for up to a minute.
    if (!m_launcher.waitForStarted() || !QTest::qWaitFor([&session] {
            return session.interface()->isServiceRegistered(kBusService).value();
        }, 60000)) {
        *error = QStringLiteral("at-spi-bus-launcher did not take its name on the session bus");
        return false;
    }
    // What a screen reader does as it starts: programs started from now on join the bus.
    const QDBusMessage enabled =
        call(session, {kBusService, kBusPath}, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
             {QStringLiteral("org.a11y.Status"), QStringLiteral("ScreenReaderEnabled"),
              QVariant::fromValue(QDBusVariant(true))});
    if (enabled.type() != QDBusMessage::ReplyMessage) {
        *error = QStringLiteral("the screen reader's switch was refused: ") + enabled.errorMessage();
        return false;
    }
    const QString address =
        firstAnswer(call(session, {kBusService, kBusPath}, kBusService, QStringLiteral("GetAddress"))).toString();
    if (address.isEmpty()) {
        *error = QStringLiteral("the accessibility bus named no address");
        return false;
    }
    // Set before connecting, so that the destructor also drops a connection that was refused. Qt
    // keeps connections by name and this one is fixed, so a process should have one such bus
    // started at a time.
    m_connectionName = QStringLiteral("test-accessibility-bus");
    if (!QDBusConnection::connectToBus(address, m_connectionName).isConnected()) {
        *error = QStringLiteral("the accessibility bus at %1 refused the test").arg(address);
        return false;
    }
    return true;
}

AccessibilityBus::Node AccessibilityBus::application(const QString& name, int depth)
{
    // Picks up the connection start() made. Without one the calls fail and the answer is an empty
    // node.
    const QDBusConnection bus(m_connectionName);
    const Reference registry{QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root")};
    for (const Reference& application : childrenOf(bus, registry)) {
        // Reads just the role and name at first, so the full walk is made for the program asked
        // for and not for the others. Where two share a name, the first is taken.
        Node node = read(bus, application, 0);
        if (node.name == name)
            return read(bus, application, depth);
    }
    return {};
}

} // namespace horvex::test
