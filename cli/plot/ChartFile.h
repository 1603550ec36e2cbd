#pragma once

// Part of the plot module: what every plot does around its chart.

#include <QString>
#include <functional>
#include <string>
#include <vector>

QT_BEGIN_NAMESPACE
class QChart;
QT_END_NAMESPACE

namespace cli {

// Starts Qt off screen (no display is needed, or used when there is one),
// builds the chart, lays it out at the plot's size and writes it into
// FILE.svg or FILE.png. Returns "" or what went wrong.
std::string WriteChart(const std::string &file, const QString &svgTitle,
                       const std::function<QChart *()> &buildChart);

// As WriteChart, for charts side by side under a heading of two lines
// (plain text, never markup): the title and a smaller subtitle.
std::string WriteCharts(const std::string &file, const QString &svgTitle,
                        const QString &title, const QString &subtitle,
                        const std::function<std::vector<QChart *>()> &build);

} // namespace cli
