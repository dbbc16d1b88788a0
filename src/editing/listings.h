#pragma once

// The property listings of the instrument kinds, each built once at start-up (in this order)
// and registered under its kind number.
void buildAnalogGaugeListing();
void buildNumericDisplayListing();
void buildTimeChartListing();
void buildMultiTimeChartListing();
void buildRemoteLabelListing();
void buildTextSenderListing();
void buildButtonListing();
void buildLedListing();
void buildFileRecorderListing();
void buildSetPointListing();
