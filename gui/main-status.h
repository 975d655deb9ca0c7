// Label fillers of the status display: each decodes the buffers last read
// into the device record (through the core's field map and text tables)
// into one label. A channel other than 1 or 2 leaves the label unchanged.
#pragma once

#include <QColor>

#include "link/kx7.h"

class QLabel;
class QListWidget;

namespace kx7 {

void get_kx7_prod_type(const _kx7info *info, QLabel *label);
void get_kx7_ser_num(const _kx7info *info, QLabel *label);
void get_kx7_host_type(const _kx7info *info, QLabel *label);
void get_kx7_firm_fpga_levels(const _kx7info *info, QLabel *fw_base, QLabel *fw_upgrade, QLabel *fpga_base,
                              QLabel *fpga_upgrade);
void get_textLabelArrayType(QLabel *label, const _kx7info *info);
void get_textLabelArrayStatus(QLabel *label, const _kx7info *info);
void get_textLabelMirrorStatus(QLabel *label, const _kx7info *info);
void get_ch_info(QListWidget *box, QLabel *label, const _kx7info *info, int channel);
void get_ch_model(QLabel *label, int channel, const _kx7info *info);
void get_ch_ser(QLabel *label, int channel, const _kx7info *info);
void get_ch_size_g(QLabel *label, int channel, const _kx7info *info);
void get_ch_err_count(QLabel *label, int channel, const _kx7info *info);

// The mirror status's text colour, by the mirror status table's index.
QColor mirror_status_colour(int index);

}  // namespace kx7
