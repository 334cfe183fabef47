# sources of pkpm/
