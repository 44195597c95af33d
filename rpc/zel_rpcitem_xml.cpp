#include "rpc/zel_rpcitem_detail.h"
