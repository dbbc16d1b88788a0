#pragma once

// The property listings of the nine instrument kinds, each built once at start-up (in this
// order) and registered under its kind number.
void BuildAnalogDispListing();
void BuildNumericDispListing();
void BuildTimeChartListing();
void BuildMultiTimeChartListing();
void BuildRemoteLabelListing();
void BuildStringSendListing();
void BuildButtonListing();
void BuildLedListing();
void BuildFileRecListing();
