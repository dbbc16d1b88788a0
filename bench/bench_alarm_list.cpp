// The alarm list with 10,000 lines: taking a pass of events into it, and scrolling its table a
// page at a time with each page painted, as the user drags the scroll bar.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <QTableView>

#include <memory>
#include <vector>

#include "app/alarm_center.h"
#include "app/alarm_sheet.h"

namespace {

constexpr int Lines = 10'000;

struct ListOfTenThousand
{
    ListOfTenThousand()
    {
        for (int i = 0; i < Lines; ++i) {
            Alarm &a = alarms.add();
            a.setMessage("Grenzwert überschritten an Messstelle " + std::to_string(i));
        }
        center = std::make_unique<AlarmCenter>(alarms);
        center->m_sound = [] {};
        center->m_notifier.reset();
        std::vector<AlarmEvent> events;
        for (int i = 0; i < Lines; ++i)
            events.push_back({alarms[i].id(), AlarmEvent::Kind::Came, 1'700'000'000'000 + i});
        center->alarmEvents(events);
    }

    AlarmSet alarms;
    std::unique_ptr<AlarmCenter> center;
};

void BM_AlarmListScrollTenThousand(benchmark::State &state)
{
    ListOfTenThousand list;
    AlarmSheet sheet(*list.center, nullptr);
    sheet.resize(900, 500);
    sheet.show();
    QScrollBar *bar = sheet.m_table->verticalScrollBar();
    int position = 0;
    for (auto _ : state) {
        position += bar->pageStep();
        if (position > bar->maximum())
            position = 0;
        bar->setValue(position);
        benchmark::DoNotOptimize(sheet.m_table->viewport()->grab());
    }
    state.SetItemsProcessed(state.iterations());
}

// A refresh pass that brings a came and a went to a list of 10,000 lines.
void BM_AlarmListPassOnTenThousand(benchmark::State &state)
{
    ListOfTenThousand list;
    AlarmSheet sheet(*list.center, nullptr);
    sheet.resize(900, 500);
    sheet.show();
    const int id = list.alarms[Lines / 2].id();
    int64_t t = 1'800'000'000'000;
    for (auto _ : state) {
        list.center->alarmEvents({{id, AlarmEvent::Kind::Went, ++t}});
        list.center->alarmEvents({{id, AlarmEvent::Kind::Came, ++t}});
        benchmark::DoNotOptimize(sheet.m_table->viewport()->grab());
    }
    state.SetItemsProcessed(state.iterations() * 2);
}

BENCHMARK(BM_AlarmListScrollTenThousand)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AlarmListPassOnTenThousand)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
