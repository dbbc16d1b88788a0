/*
 * Ties project-file entry names to getter and setter pairs of the port kinds and the capture
 * settings, and lists the objects to be saved. registerPortSections has to run first: it publishes
 * each kind's section through a static fileSection pointer, which a port such as ReplayPort copies
 * into m_fileSet on construction. portFileSections later pairs the listed ports with that pointer.
 * The capture settings are not a port, so their section is kept in a pointer private to this code.
 */
#include "ports/port_sections.h"

#include "ports/frame_capture.h"
#include "ports/mqtt_port.h"
#include "ports/payload_mapping.h"
#include "ports/poll_requests.h"
#include "ports/replay_port.h"
#include "ports/serial_port.h"
#include "ports/tcp_port.h"
#include "ports/udp_port.h"
#include "project/project_file.h"

namespace {
// Null until registerPortSections has run; portFileSections then leaves the capture out instead of
// handing on a null section.
SectionDefinition *captureSection = nullptr;
} // namespace

// The addresses of the returned definitions outlive this call in the fileSection pointers, so the
// registry must not move or destroy them while ports still refer to them.
void registerPortSections(SectionRegistry &sets)
{
    SectionDefinition &com = sets.createSet("QXCOMPORT", [] { return SerialPort::factory(); });
    com.addString<SerialPort>("port", &SerialPort::getPortName, &SerialPort::setPortName);
    com.addInteger<SerialPort>("baudrate", &SerialPort::getBaudrate, &SerialPort::setBaudrate);
    com.addInteger<SerialPort>("databit", &SerialPort::getDataBits, &SerialPort::setDataBits);
    com.addString<SerialPort>("parity", &SerialPort::getParity, &SerialPort::setParity);
    com.addInteger<SerialPort>("stopbit", &SerialPort::getStopBits, &SerialPort::setStopBits);
    // The accessors belong to Port, so the port type is named explicitly. The setter turns
    // negative values into 0: an entry of -5 switches the silence watch off.
    com.addInteger<SerialPort>("silenceSeconds", &Port::getSilenceSeconds,
                               &Port::setSilenceSeconds);
    addPollEntries(com);
    SerialPort::fileSection = &com;

    SectionDefinition &udp = sets.createSet("QXUDPPORT", [] { return UdpPort::factory(); });
    udp.addString<UdpPort>("ip", &UdpPort::getLocalIp, &UdpPort::setLocalIp);
    // Both port numbers of this section are text entries, whereas the MQTT and TCP sections hold
    // theirs as integers.
    udp.addString<UdpPort>("port", &UdpPort::getLocalPort, &UdpPort::setLocalPort);
    udp.addString<UdpPort>("clientIp", &UdpPort::getClientIp, &UdpPort::setClientIp);
    udp.addString<UdpPort>("clientPort", &UdpPort::getClientPort, &UdpPort::setClientPort);
    udp.addInteger<UdpPort>("silenceSeconds", &Port::getSilenceSeconds, &Port::setSilenceSeconds);
    addPollEntries(udp);
    UdpPort::fileSection = &udp;

    // The password is no entry: a project file never holds a secret.
    SectionDefinition &mqtt = sets.createSet("QXMQTTPORT", [] { return MqttPort::factory(); });
    mqtt.addString<MqttPort>("host", &MqttPort::getHost, &MqttPort::setHost);
    mqtt.addInteger<MqttPort>("port", &MqttPort::getBrokerPort, &MqttPort::setBrokerPort);
    mqtt.addString<MqttPort>("clientId", &MqttPort::getClientId, &MqttPort::setClientId);
    mqtt.addString<MqttPort>("subscribeTopic", &MqttPort::getSubscribeTopic,
                             &MqttPort::setSubscribeTopic);
    mqtt.addString<MqttPort>("publishTopic", &MqttPort::getPublishTopic,
                             &MqttPort::setPublishTopic);
    mqtt.addInteger<MqttPort>("qos", &MqttPort::getQos, &MqttPort::setQos);
    mqtt.addInteger<MqttPort>("keepAlive", &MqttPort::getKeepAlive, &MqttPort::setKeepAlive);
    mqtt.addString<MqttPort>("user", &MqttPort::getUserName, &MqttPort::setUserName);
    mqtt.addBool<MqttPort>("tls", &MqttPort::getTls, &MqttPort::setTls);
    mqtt.addString<MqttPort>("caFile", &MqttPort::getCaFile, &MqttPort::setCaFile);
    mqtt.addBool<MqttPort>("forward", &MqttPort::getForwarding, &MqttPort::setForwarding);
    mqtt.addInteger<MqttPort>("silenceSeconds", &Port::getSilenceSeconds, &Port::setSilenceSeconds);
    addPollEntries(mqtt);
    mqtt.addString<MqttPort>("channels", &MqttPort::getChannelList, &MqttPort::setChannelList);
    mqtt.addString<MqttPort>("channelTopic", &MqttPort::getChannelPrefix,
                             &MqttPort::setChannelPrefix);
    mqtt.addBool<MqttPort>("channelRetain", &MqttPort::getChannelRetain,
                           &MqttPort::setChannelRetain);
    mqtt.addInteger<MqttPort>("channelInterval", &MqttPort::getChannelIntervalMs,
                              &MqttPort::setChannelIntervalMs);
    mqtt.addBool<MqttPort>("discovery", &MqttPort::getDiscovery, &MqttPort::setDiscovery);
    mqtt.addString<MqttPort>("discoveryPrefix", &MqttPort::getDiscoveryPrefix,
                             &MqttPort::setDiscoveryPrefix);
    addTopicMappingEntries(mqtt);
    MqttPort::fileSection = &mqtt;

    SectionDefinition &tcp = sets.createSet("QXTCPPORT", [] { return TcpPort::factory(); });
    tcp.addInteger<TcpPort>("mode", &TcpPort::getMode, &TcpPort::setMode);
    tcp.addString<TcpPort>("host", &TcpPort::getHost, &TcpPort::setHost);
    tcp.addInteger<TcpPort>("port", &TcpPort::getTcpPort, &TcpPort::setTcpPort);
    tcp.addString<TcpPort>("listenIp", &TcpPort::getListenIp, &TcpPort::setListenIp);
    tcp.addInteger<TcpPort>("silenceSeconds", &Port::getSilenceSeconds, &Port::setSilenceSeconds);
    addPollEntries(tcp);
    TcpPort::fileSection = &tcp;

    // Has no poll entries, unlike the other port kinds: ReplayPort::send does nothing, so there
    // would be no use for requests.
    SectionDefinition &replay =
        sets.createSet("QXREPLAYPORT", [] { return ReplayPort::factory(); });
    // Setting the name opens nothing. A file that is missing shows up only at connect, when the
    // replay thread tries to open it.
    replay.addString<ReplayPort>("file", &ReplayPort::getFileName, &ReplayPort::setFileName);
    // The setter accepts 1, 10, 100 and 0 only, so an entry of 50 ends up as speed 1.
    replay.addInteger<ReplayPort>("speed", &ReplayPort::getSpeed, &ReplayPort::setSpeed);
    replay.addInteger<ReplayPort>("silenceSeconds", &Port::getSilenceSeconds,
                                  &Port::setSilenceSeconds);
    ReplayPort::fileSection = &replay;

    // One per project, written only when set, so that other projects stay as they were.
    SectionDefinition &capture =
        sets.createSet("QXCAPTURE", [] { return &CaptureSettings::instance(); });
    // The factory above returns the one shared instance, not a new object, so these accessors work
    // on the settings that portFileSections asks.
    capture.addBool<CaptureSettings>("capture", &CaptureSettings::getEnabled,
                                     &CaptureSettings::setEnabled);
    capture.addString<CaptureSettings>("file", &CaptureSettings::getFileName,
                                       &CaptureSettings::setFileName);
    captureSection = &capture;
}

// The result holds plain pointers and owns nothing; it is good only until a port is deleted. Call
// it on the GUI thread, where the port list lives.
std::vector<ObjectSection> portFileSections()
{
    std::vector<ObjectSection> sections;
    for (Port *p : Port::ports())
        sections.push_back(ObjectSection{p, p->m_fileSet});
    // Comes after the ports: two ports and a capture that is set give three sections, with the
    // capture last.
    if (captureSection && CaptureSettings::instance().isSet())
        sections.push_back(ObjectSection{&CaptureSettings::instance(), captureSection});
    return sections;
}
