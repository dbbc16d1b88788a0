/*
 * Ties the serial and UDP ports to their project-file sections: each section gets a factory for
 * new ports and a getter and setter pair per key. The finished set goes into the port class's
 * static FileSection, which a TComPort copies to FileSet when it is constructed. PortFileSections
 * later pairs the existing ports with their FileSet.
 */
#include "ports/uPortSections.h"

#include "ports/uComPort.h"
#include "ports/uUDPPort.h"
#include "project/uFileLoader.h"

void RegisterPortSections(TFLSetList &sets)
{
    TFLSet &com = sets.CreateSet("QXCOMPORT", [] { return TComPort::Factory(); });
    com.AddString<TComPort>("port", &TComPort::GetPortName, &TComPort::SetPortName);
    com.AddInteger<TComPort>("baudrate", &TComPort::GetBaudrate, &TComPort::SetBaudrate);
    com.AddInteger<TComPort>("databit", &TComPort::GetDataBits, &TComPort::SetDataBits);
    com.AddString<TComPort>("parity", &TComPort::GetParity, &TComPort::SetParity);
    com.AddInteger<TComPort>("stopbit", &TComPort::GetStopBits, &TComPort::SetStopBits);
    // Only the address is kept, so the set must stay alive and in place while ports refer to it.
    TComPort::FileSection = &com;

    TFLSet &udp = sets.CreateSet("QXUDPPORT", [] { return TUDPPort::Factory(); });
    udp.AddString<TUDPPort>("ip", &TUDPPort::GetLocalIp, &TUDPPort::SetLocalIp);
    udp.AddString<TUDPPort>("port", &TUDPPort::GetLocalPort, &TUDPPort::SetLocalPort);
    udp.AddString<TUDPPort>("clientIp", &TUDPPort::GetClientIp, &TUDPPort::SetClientIp);
    udp.AddString<TUDPPort>("clientPort", &TUDPPort::GetClientPort, &TUDPPort::SetClientPort);
    TUDPPort::FileSection = &udp;
}

std::vector<TFLSection> PortFileSections()
{
    std::vector<TFLSection> sections;
    for (TQXPort *p : TQXPort::Ports())
        sections.push_back(TFLSection{p, p->FileSet});
    return sections;
}
