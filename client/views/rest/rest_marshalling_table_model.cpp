// The table models of the setup screens' record types, compiled once here.
#include "client/views/rest/rest_marshalling_table_model_impl.h"

template class MarshallingTableModel<vms_common::failover::FailoverClient>;
template class MarshallingTableModel<vms_common::failover::FailoverOptions>;
template class MarshallingTableModel<vms_common::failover::MonitoredServer>;
template class MarshallingTableModel<vms_common::failover::FailoverTimeouts>;
template class MarshallingTableModel<vms_common::failover::Backup>;
template class MarshallingTableModel<vms_common::failover::Logger>;
template class MarshallingTableModel<vms_common::failover::Status>;
template class MarshallingTableModel<vms_common::data_dict::resources::UserScheme>;
template class MarshallingTableModel<vms_common::user_management_client::ForeignUser>;
template class MarshallingTableModel<vms_common::user_management_client::VexorRoleItem>;
template class MarshallingTableModel<vms_common::user_management_client::PasswordHistory>;
template class MarshallingTableModel<vms_common::user_management_client::IdentityProvider>;
template class MarshallingTableModel<vms_common::user_management_client::VexorDeviceGroup>;
template class MarshallingTableModel<vms_common::user_management_client::VexorUser>;
